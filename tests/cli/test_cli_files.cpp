// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli and what lies outside the line, against tk86-sim on pseudo-terminals: the port's lock file
// (taken as the window's serial layer takes it, honoured, and gone at every end), the ports a scan
// may touch, and the files a profile is read from and saved to (only regular ones, never a named
// pipe or a device; the size capped; standard input), with what a saved profile holds.
#include "clirun.h"
#include "device/registers.h"
#include "serial/openfailure.h"
#include "tests/sim/mbpoll.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

using tests::CliResult;
using tests::LoggedSim;

namespace {

// Every lock file that names the device, wherever serial programs put them.
QStringList LockFilesOf(const QString& device) {
    const QString name = "LCK.." + QString(device).remove(0, 5).replace('/', '_');
    QStringList found;
    for (const QString& dir : tk86::DefaultLockDirs())
        if (const QFileInfo f(QDir(dir).filePath(name)); f.exists()) found << f.canonicalFilePath();
    found.removeDuplicates(); // /var/lock is often /run/lock
    return found;
}

// A profile a module takes.
const QByteArray Plain =
    R"({"format":"tk86-profile","version":1,"channels":[{"type":"K","offset":0},{"type":"K","offset":0},
        {"type":"K","offset":0},{"type":"K","offset":0}],"line":{"baud":9600,"stop":1,"parity":"NONE"}})";

} // namespace

class TestCliFiles : public QObject {
    Q_OBJECT

    QTemporaryDir config_; // XDG_CONFIG_HOME of every run

    CliResult Cli(const QString& dev, const QStringList& args, const QProcessEnvironment& env = {},
                  int timeoutMs = 60000) {
        return tests::RunCli(QStringList{QStringLiteral("--port"), dev} + args, config_.path(), timeoutMs,
                             env);
    }
    QString Write(const QString& name, const QByteArray& content) {
        QFile f(config_.filePath(name));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate)) return {};
        f.write(content);
        return f.fileName();
    }
    // tk86-cli as a running process (a watch), started on the module's device.
    void StartCli(QProcess& p, const QStringList& args) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config_.path());
        env.remove(QStringLiteral("TK86_PORTS"));
        p.setProcessEnvironment(env);
        p.start(tests::CliProgram(), args);
    }

private slots:
    void initTestCase() {
        QVERIFY(config_.isValid());
        QVERIFY2(QFileInfo(tests::CliProgram()).isExecutable(), qPrintable(tests::CliProgram()));
    }

    // A lock file that names a live process keeps tk86-cli off the port (root included), naming the
    // program and the file as the window does; nothing is sent.
    void lockFileOfALiveProcessRefuses() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        const QString dir = tk86::DefaultLockDirs().first();
        if (!QFileInfo(dir).isWritable()) QSKIP("the lock folder may not be written by this user");
        QProcess holder;
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        const qint64 pid = holder.processId();
        const QString file = QDir(dir).filePath("LCK.." + sim.Path().mid(5).replace('/', '_'));
        {
            // Over any file a program killed earlier left for an older terminal of this number.
            QFile lock(file);
            QVERIFY(lock.open(QIODevice::WriteOnly | QIODevice::Truncate));
            lock.write(QByteArray::number(pid)); // bare, as socat -L writes it
        }
        const CliResult r = Cli(sim.Path(), {"read", "id"});
        QFile::remove(file);
        holder.kill();
        holder.waitForFinished();
        QVERIFY2(r.code == 3, qPrintable(r.Text()));
        QVERIFY2(
            r.err.contains(QStringLiteral("cannot open %1: device busy: held by sleep (pid %2, lock file %3)")
                               .arg(sim.Path())
                               .arg(pid)
                               .arg(file)),
            qPrintable(r.Text()));
        QCOMPARE(sim.Heard(), 0);
    }

    // While tk86-cli talks on the port, its lock file keeps the window's serial layer and a second
    // tk86-cli off it, root or not.
    void lockKeepsOthersOff() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        QProcess watch;
        StartCli(watch, {"--port", sim.Path(), "watch", "--every", "0.2"});
        QVERIFY(watch.waitForReadyRead(10000));
        QCOMPARE(LockFilesOf(sim.Path()).size(), qsizetype(1));
        QSerialPort window(sim.Path());
        QVERIFY(!window.open(QIODevice::ReadWrite));
        const CliResult second = Cli(sim.Path(), {"read", "id"});
        QVERIFY2(second.code == 3 && second.err.contains("device busy: held by tk86-cli (pid"),
                 qPrintable(second.Text()));
        watch.terminate();
        QVERIFY(watch.waitForFinished(5000));
        QVERIFY(LockFilesOf(sim.Path()).isEmpty());
        QVERIFY2(window.open(QIODevice::ReadWrite), qPrintable(window.errorString()));
    }

    // The lock file goes at every end: a command done, a failed one, a device that will not open,
    // and the signals that end a watch.
    void lockGoesAtEveryEnd_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("sig"); // 0: runs to its end
        QTest::newRow("answered") << QStringList{} << QStringList{"read", "id"} << 0;
        QTest::newRow("no reply") << QStringList{"--fault", "mute"}
                                  << QStringList{"--timeout", "100", "read", "id"} << 0;
        QTest::newRow("SIGINT") << QStringList{} << QStringList{"watch", "--every", "0.2"} << int(SIGINT);
        QTest::newRow("SIGTERM") << QStringList{} << QStringList{"watch", "--every", "0.2"} << int(SIGTERM);
        QTest::newRow("SIGHUP") << QStringList{} << QStringList{"watch", "--every", "0.2"} << int(SIGHUP);
    }
    void lockGoesAtEveryEnd() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, args);
        QFETCH(int, sig);
        LoggedSim sim;
        QVERIFY(sim.Start(simArgs));
        QProcess p;
        StartCli(p, QStringList{"--port", sim.Path()} + args);
        QVERIFY(p.waitForStarted());
        if (sig != 0) {
            QVERIFY(p.waitForReadyRead(10000));
            QCOMPARE(LockFilesOf(sim.Path()).size(), qsizetype(1));
            ::kill(pid_t(p.processId()), sig);
        }
        QVERIFY(p.waitForFinished(10000));
        QVERIFY2(LockFilesOf(sim.Path()).isEmpty(), qPrintable(LockFilesOf(sim.Path()).join(' ')));
    }

    void noLockLeftForAMissingDevice() {
        const CliResult r = tests::RunCli({"--port", "/dev/tk86-none", "read"}, config_.path());
        QCOMPARE(r.code, 3);
        QVERIFY(LockFilesOf("/dev/tk86-none").isEmpty());
    }

    // A scan given --port scans that port alone: the other ports of the port map hear nothing.
    void scanKeepsToItsPort() {
        LoggedSim mapped, given;
        QVERIFY(mapped.Start());
        QVERIFY(given.Start({"--address", "2"}));
        QProcessEnvironment env;
        env.insert("TK86_PORTS", mapped.Path());
        const CliResult r = tests::RunCli(
            {"--format", "csv", "scan", "--port", given.Path(), "--rates", "9600", "--addresses", "1-2"},
            config_.path(), 60000, env);
        QVERIFY2(r.code == 0, qPrintable(r.Text()));
        QVERIFY2(r.out.contains(given.Path() + ",9600,2,"), qPrintable(r.Text()));
        QCOMPARE(mapped.Heard(), 0);
        // And an option scan does not take is refused before anything is sent.
        const CliResult baud =
            tests::RunCli({"scan", "--port", given.Path(), "--baud", "9600"}, config_.path());
        QVERIFY2(baud.code == 2 && baud.err.contains("--baud does not go with scan"),
                 qPrintable(baud.Text()));
    }

    // A profile is read only from a regular file (a symlink to one is fine), at most a megabyte:
    // a named pipe would wait for ever, a device would be read without end.
    void applyReadsOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "fifo"
                                    << "it is a named pipe (FIFO), not a regular file";
        QTest::newRow("symlink to a device") << "device link"
                                             << "it leads to a character device, not a regular file";
        QTest::newRow("folder") << "folder"
                                << "it is a folder, not a regular file";
        QTest::newRow("over a megabyte") << "big"
                                         << "it is larger than 1 MB";
        QTest::newRow("missing") << "missing"
                                 << "No such file or directory";
        QTest::newRow("symlink to a profile") << "link"
                                              << "";
    }
    void applyReadsOnlyARegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        LoggedSim sim;
        QVERIFY(sim.Start());
        const QString path = config_.filePath("target-" + kind);
        QFile::remove(path);
        QDir().rmdir(path);
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "device link") QVERIFY(QFile::link("/dev/null", path));
        if (kind == "folder") QVERIFY(QDir().mkdir(path));
        if (kind == "big") QVERIFY(!Write("target-big", Plain + QByteArray(1024 * 1024, ' ')).isEmpty());
        if (kind == "link") QVERIFY(QFile::link(Write("plain.json", Plain), path));
        const CliResult r = Cli(sim.Path(), {"profile", "apply", path}, {}, 10000);
        QVERIFY2(r.finished, "tk86-cli waited on the file");
        if (said.isEmpty()) {
            QVERIFY2(r.code == 0, qPrintable(r.Text()));
            return;
        }
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(QStringLiteral("cannot read %1: %2").arg(path, said)), qPrintable(r.Text()));
        QCOMPARE(sim.Heard(), 0);
    }

    // A save never replaces what is not a regular file: a named pipe stays one, a device node reached
    // through a symlink stays a device node; refused before anything is sent.
    void saveReplacesOnlyARegularFile_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("said");
        QTest::newRow("named pipe") << "fifo"
                                    << "it is a named pipe (FIFO), not a regular file";
        QTest::newRow("symlink to a device node") << "device link"
                                                  << "it leads to a character device, not a regular file";
        QTest::newRow("symlink to nothing") << "dangling"
                                            << "it is a symbolic link to nothing";
    }
    void saveReplacesOnlyARegularFile() {
        QFETCH(QString, kind);
        QFETCH(QString, said);
        LoggedSim sim;
        QVERIFY(sim.Start());
        QTemporaryDir dir;
        const QString path = dir.filePath("target");
        const QString node = dir.filePath("node");
        if (kind == "fifo") QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == "device link") {
            // A node of this test's own (the null device's numbers), so that no real device is at stake.
            if (::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0600, makedev(1, 3)) != 0)
                QSKIP("device nodes may not be made by this user");
            QVERIFY(QFile::link(node, path));
        }
        if (kind == "dangling") QVERIFY(QFile::link(node, path));
        const CliResult r = Cli(sim.Path(), {"profile", "save", path}, {}, 10000);
        QVERIFY2(r.finished, "tk86-cli waited on the file");
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        QVERIFY2(r.err.contains(QStringLiteral("cannot write %1: %2").arg(path, said)), qPrintable(r.Text()));
        QCOMPARE(sim.Heard(), 0);
        struct stat st {};
        if (kind == "fifo")
            QVERIFY(::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        if (kind == "device link")
            QVERIFY(::lstat(QFile::encodeName(node).constData(), &st) == 0 && S_ISCHR(st.st_mode));
        if (kind == "dangling") QVERIFY(!QFileInfo::exists(node));
    }

    void applyFromStandardInput() {
        LoggedSim sim;
        QVERIFY(sim.Start());
        QProcess p;
        StartCli(p, {"--port", sim.Path(), "profile", "apply", "-"});
        QVERIFY(p.waitForStarted());
        p.write(Plain);
        p.closeWriteChannel();
        QVERIFY(p.waitForFinished(30000));
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(p.exitCode() == 0, qPrintable(out + p.readAllStandardError()));
        QVERIFY2(out.startsWith("applied standard input\n") && out.contains("differences none"),
                 qPrintable(out));
        QVERIFY(sim.Log().contains("heard 01 10 00 DC 00 04 08 00 10 00 10 00 10 00 10"));
    }

    // A failure is told in the chosen format too, with what standard error says.
    void applyFailureInTheChosenFormat_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QByteArray>("profile");
        QTest::addColumn<QString>("error");
        const QByteArray twice = QByteArray(Plain).replace(R"("baud":9600)", R"("baud":9600,"baud":19200)");
        const QByteArray empty = QByteArray(Plain).replace(R"("version":1)", R"("version":1,"":0)");
        QTest::newRow("json, a key twice") << "json" << twice << "line.baud: given twice";
        QTest::newRow("csv, a key twice") << "csv" << twice << "line.baud: given twice";
        QTest::newRow("json, the empty key") << "json" << empty << "\"\": unknown field";
    }
    void applyFailureInTheChosenFormat() {
        QFETCH(QString, format);
        QFETCH(QByteArray, profile);
        QFETCH(QString, error);
        LoggedSim sim;
        QVERIFY(sim.Start());
        const QString file = Write("refused.json", profile);
        const CliResult r = Cli(sim.Path(), {"--format", format, "profile", "apply", file});
        QVERIFY2(r.code == 2, qPrintable(r.Text()));
        const QString said = file + ": " + error;
        QVERIFY2(r.err.contains(said), qPrintable(r.Text()));
        if (format == "json") {
            const QJsonObject o = QJsonDocument::fromJson(r.out.toUtf8()).object();
            QCOMPARE(o.value("applied").toString(), file);
            QCOMPARE(o.value("writes").toInt(-1), 0);
            QCOMPARE(o.value("error").toString(), said);
        } else {
            QCOMPARE(r.out, "applied,writes,error\n" + file + ",0," + said + "\n");
        }
        QCOMPARE(sim.Heard(), 0);
    }

    // What the module holds is saved; a value apply refuses is named at the save, and a code that
    // names nothing (its whole word: 0x0110 is not K) is refused as an unknown code.
    void saveSaysWhatTheModuleHolds() {
        QVERIFY2(!MbPollProgram().isEmpty(), "mbpoll is missing: run scripts/setup");
        LoggedSim sim;
        QVERIFY(sim.Start());
        const QStringList common{"-b", "9600", "-a", "1", "-t", "4", "-o", "0.5", "-r"};
        QVERIFY(
            MbPoll(sim.Path(), common + QStringList{QString::number(tk86::Reg::Offset)}, {"200"}).finished);
        const QString file = config_.filePath("held.json");
        const CliResult save = Cli(sim.Path(), {"profile", "save", file});
        QVERIFY2(save.code == 0, qPrintable(save.Text()));
        QVERIFY2(save.err.contains("channels[0].offset: the module holds 20.0, beyond -12.8 to 12.7; profile "
                                   "apply refuses this value"),
                 qPrintable(save.Text()));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject doc = QJsonDocument::fromJson(f.readAll()).object();
        QCOMPARE(doc.value("channels").toArray().at(0).toObject().value("offset").toDouble(), 20.0);
        const CliResult apply = Cli(sim.Path(), {"profile", "apply", file, "--dry-run"});
        QVERIFY2(apply.code == 2 && apply.err.contains("channels[0].offset: 20 is not an offset"),
                 qPrintable(apply.Text()));

        QVERIFY(MbPoll(sim.Path(), common + QStringList{QString::number(tk86::Reg::SensorType)}, {"272"})
                    .finished);
        const QString unknown = config_.filePath("unknown.json");
        const CliResult refused = Cli(sim.Path(), {"profile", "save", unknown});
        QVERIFY2(refused.code == 1, qPrintable(refused.Text()));
        QVERIFY2(refused.err.contains("channels[0].type: the module holds 0x0110, an unknown sensor code"),
                 qPrintable(refused.Text()));
        QVERIFY(!QFileInfo::exists(unknown));
    }
};

QTEST_GUILESS_MAIN(TestCliFiles)
#include "test_cli_files.moc"
