// SPDX-License-Identifier: GPL-3.0-or-later
// The program tk86 as a process, seen from outside as a user's shell sees it, against tk86-sim:
// - signalled (SIGTERM, SIGINT, SIGHUP) with its port open, it ends as when its window is closed:
//   status 0, Qt's serial lock file gone, the line's terminal settings as they were before, the
//   settings saved;
// - signalled while the data logger's file error box waits, it ends the same way;
// - with a named pipe or a link to a device node where its settings file belongs, it starts, works
//   with the default settings, says why once on standard error, and leaves the node alone.
#include "sim/simfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr int StartMs = 20000; // splash, load and open, on a busy machine
constexpr int EndMs = 10000;

QString ToolPath() {
    const QString dir = qEnvironmentVariable("TK86_BIN");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin" : dir).filePath("tk86");
}

// The folders QSerialPort looks in for its lock files, in its order.
const QStringList LockFolders = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                 "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};

// Qt's lock file for the device held by process pid, or empty.
QString LockFileOf(const QString& device, qint64 pid) {
    QString name = device;
    name.remove(0, QStringLiteral("/dev/").size()).replace('/', '_');
    for (const QString& folder : LockFolders) {
        QFile f(folder + "/LCK.." + name);
        if (f.open(QIODevice::ReadOnly) && f.readLine().trimmed() == QByteArray::number(pid))
            return f.fileName();
    }
    return {};
}

// The line's settings as the device shows them to any program that opens it.
struct LineSettings {
    tcflag_t cflag = 0, iflag = 0, oflag = 0, lflag = 0;
    speed_t speed = 0;
    bool ok = false;
    bool operator==(const LineSettings&) const = default;
};

LineSettings LineOf(const QString& device) {
    LineSettings s;
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    termios t{};
    if (fd >= 0 && ::tcgetattr(fd, &t) == 0)
        s = {t.c_cflag, t.c_iflag, t.c_oflag, t.c_lflag, cfgetospeed(&t), true};
    if (fd >= 0) ::close(fd);
    return s;
}

void WriteSettings(const QString& configHome, const QByteArray& ini) {
    QDir().mkpath(configHome + "/tk86");
    QFile f(configHome + "/tk86/tk86.ini");
    if (f.open(QIODevice::WriteOnly)) f.write(ini);
}

// A tool still running when a check fails is killed, not left behind.
struct Reaper {
    QProcess& tool;
    ~Reaper() {
        if (tool.state() == QProcess::NotRunning) return;
        tool.kill();
        tool.waitForFinished();
    }
};

} // namespace

class TestE2EProcess : public QObject {
    Q_OBJECT

    tk86::SimProcess sim_; // the module of the signal cases, started afresh for each

    // tk86 offscreen with the sim as COM1 and its settings under configHome; files it writes may
    // grow to fileSizeLimit bytes (a full disk, as the program sees one).
    void StartTool(QProcess& tool, const QString& configHome, const char* hook, const QString& value = "1",
                   rlim_t fileSizeLimit = RLIM_INFINITY) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TK86_PORTS", sim_.DevicePath());
        env.insert("XDG_CONFIG_HOME", configHome);
        env.insert(hook, value);
        tool.setProcessEnvironment(env);
        // Whatever this test was started under, the tool starts with the signals' default actions.
        tool.setChildProcessModifier([fileSizeLimit] {
            for (int s : {SIGTERM, SIGINT, SIGHUP})
                ::signal(s, SIG_DFL);
            if (fileSizeLimit == RLIM_INFINITY) return;
            ::signal(SIGXFSZ, SIG_IGN); // a write past the limit fails, as on a full disk
            rlimit limit{};
            ::getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = fileSizeLimit;
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
        tool.start(ToolPath(), QStringList{});
    }

    static QByteArray ReadLineWithin(QProcess& tool, int ms) {
        QDeadlineTimer deadline(ms);
        tool.waitForStarted(ms);
        while (!tool.canReadLine() && tool.state() == QProcess::Running && !deadline.hasExpired())
            tool.waitForReadyRead(static_cast<int>(std::max<qint64>(1, deadline.remainingTime())));
        return tool.readLine().trimmed();
    }

private slots:
    void initTestCase() { QVERIFY(QFileInfo(ToolPath()).isExecutable()); }

    void stopSignalEndsAsClosingTheWindowDoes_data() {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
        QTest::newRow("SIGHUP") << SIGHUP;
    }
    void stopSignalEndsAsClosingTheWindowDoes() {
        QFETCH(int, signal);
        // A line of its own, whose settings no earlier case has left changed.
        QVERIFY2(sim_.Start({"--baud", "9600"}), qPrintable(tk86::SimProcess::ProgramPath()));
        QTemporaryDir config;
        // A stored port position the one port listed does not have: the open saves a new one.
        WriteSettings(config.path(), "[Config]\nComPort=3\nBaudrate=5\n");
        const LineSettings before = LineOf(sim_.DevicePath());
        QVERIFY(before.ok);

        QProcess tool;
        Reaper reaper{tool};
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        StartTool(tool, config.path(), "TK86_SELFTEST_OPEN");
        QCOMPARE(ReadLineWithin(tool, StartMs), QByteArray("tk86 self-test: COM1 open"));
        const QString lock = LockFileOf(sim_.DevicePath(), tool.processId());
        QVERIFY2(!lock.isEmpty(), "Qt keeps no lock file for the open port here: nothing to check");
        QVERIFY(LineOf(sim_.DevicePath()) != before);

        QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), signal), 0);
        QVERIFY(tool.waitForFinished(EndMs));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(!QFile::exists(lock), qPrintable(lock));
        QVERIFY(LineOf(sim_.DevicePath()) == before);
        QSettings saved(config.filePath("tk86/tk86.ini"), QSettings::IniFormat);
        QCOMPARE(saved.value("Config/ComPort").toString(), QString("0"));
        QCOMPARE(saved.value("Config/Baudrate").toString(), QString("5"));
    }

    // A stop signal while the logger's file error box waits (logging stopped by a full disk, or a
    // file refused at the start) ends the program as closing its window does: status 0, Qt's lock
    // file gone; the rows written stay whole.
    void stopSignalWhileTheLoggersBoxWaits_data() {
        QTest::addColumn<QString>("cause");
        QTest::newRow("full disk mid-run") << "full";
        QTest::newRow("named pipe at the start") << "fifo";
    }
    void stopSignalWhileTheLoggersBoxWaits() {
        QFETCH(QString, cause);
        QVERIFY(sim_.Start({"--baud", "9600"}));
        QTemporaryDir config;
        WriteSettings(config.path(), "[Config]\nBaudrate=5\n");
        const QString csv = config.filePath("log.csv");
        QByteArray before = "time,CH1,CH2,CH3,CH4,device_temp\n";
        rlim_t limit = RLIM_INFINITY;
        if (cause == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(csv).constData(), 0600) == 0);
        } else {
            // Room for two rows and part of a third; the program's other files are far smaller.
            while (before.size() < 4000)
                before += "2026-06-01T12:00:00.042+02:00,23.5,24.1,350.0,250.0,30.0\n";
            QFile f(csv);
            QVERIFY(f.open(QIODevice::WriteOnly) && f.write(before) == before.size());
            limit = static_cast<rlim_t>(before.size() + 150);
        }
        QProcess tool;
        Reaper reaper{tool};
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        StartTool(tool, config.path(), "TK86_SELFTEST_LOG", csv, limit);
        QByteArray line;
        QDeadlineTimer deadline(StartMs + EndMs);
        while (!line.startsWith("tk86 self-test: message box:") && !deadline.hasExpired() &&
               tool.state() != QProcess::NotRunning)
            line = ReadLineWithin(tool, 1000);
        QVERIFY2(line.startsWith("tk86 self-test: message box: 文件写入失败: " + QFile::encodeName(csv)),
                 line.constData());
        const QString lock = LockFileOf(sim_.DevicePath(), tool.processId());
        QVERIFY2(!lock.isEmpty(), "Qt keeps no lock file for the open port here: nothing to check");

        QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), SIGTERM), 0);
        QVERIFY(tool.waitForFinished(EndMs));
        QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(!QFile::exists(lock), qPrintable(lock));
        if (cause == "fifo") return;
        QFile f(csv);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray after = f.readAll();
        QVERIFY(after.startsWith(before));
        QVERIFY(after.endsWith('\n'));
        QVERIFY(after.size() <= before.size() + 150);
        // Whole rows only, as many as fitted; the one cut short was taken back out.
        QList<QByteArray> rows = after.mid(before.size()).split('\n');
        QCOMPARE(rows.takeLast(), QByteArray());
        QVERIFY(!rows.isEmpty());
        for (const QByteArray& row : rows)
            QVERIFY2(QRegularExpression(
                         "^\\d{4}-\\d\\d-\\d\\dT[0-9:.]{12}[+-]\\d\\d:\\d\\d(,(-?\\d+(\\.\\d)?)?){5}$")
                         .match(QString::fromLatin1(row))
                         .hasMatch(),
                     row.constData());
    }

    void oddSettingsFileStartsWithDefaults_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("named pipe") << "fifo";
        QTest::newRow("link to a device node") << "device";
    }
    void oddSettingsFileStartsWithDefaults() {
        QFETCH(QString, kind);
        QTemporaryDir config;
        QVERIFY(QDir().mkpath(config.filePath("tk86")));
        const QString file = config.filePath("tk86/tk86.ini");
        QString node = file;
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
        } else {
            // A node of the test's own (the null device's numbers), else the system's /dev/null.
            node = config.filePath("null");
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 3)) != 0)
                node = "/dev/null";
            QVERIFY(QFile::link(node, file));
        }
        struct stat before {};
        QCOMPARE(::stat(QFile::encodeName(node).constData(), &before), 0);

        // The defaults open COM1 at 300 bit/s: a module at that rate answers the read.
        QVERIFY(sim_.Start({"--baud", "300"}));
        QProcess tool;
        Reaper reaper{tool};
        StartTool(tool, config.path(), "TK86_SELFTEST_READ");
        QVERIFY2(tool.waitForFinished(StartMs + EndMs),
                 "tk86 did not end: its start hung on the settings file");
        const QString out = QString::fromUtf8(tool.readAllStandardOutput()).trimmed();
        QCOMPARE(tool.exitCode(), 0);
        QVERIFY2(QRegularExpression("^-?[0-9]+(\\.[0-9])?$").match(out).hasMatch(), qPrintable(out));
        QStringList told;
        for (const QString& line : QString::fromUtf8(tool.readAllStandardError()).split('\n'))
            if (line.contains("settings")) told << line;
        QCOMPARE(told.size(), 1);
        QVERIFY2(told[0].startsWith("tk86: the settings file " + file), qPrintable(told[0]));

        struct stat after {};
        QCOMPARE(::stat(QFile::encodeName(node).constData(), &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_ino, before.st_ino);
        QCOMPARE(after.st_rdev, before.st_rdev);
        QVERIFY(QFileInfo(file).isSymLink() == (kind != "fifo"));
    }
};

QTEST_GUILESS_MAIN(TestE2EProcess)
#include "test_e2e_process.moc"
