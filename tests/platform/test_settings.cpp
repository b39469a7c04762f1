// SPDX-License-Identifier: GPL-3.0-or-later
// The settings store against what a user's configuration folder may hold: a file that is missing, a
// regular file or a symlink to one (read and written through), and things that are no file at all
// (a named pipe, a device node, a folder, a socket, symlinks to them or to nothing), which are never
// opened, never replaced, and are told once on standard error. A save that fails is told once too.
#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <future>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const QString App = QStringLiteral("tk86");
const QString Section = QStringLiteral("Config");

// Standard error of this process, into a file, while it lives.
class StderrCapture {
public:
    StderrCapture() {
        std::fflush(stderr);
        saved_ = ::dup(2);
        const int fd = ::open(QFile::encodeName(file_.filePath("err")).constData(), O_WRONLY | O_CREAT, 0600);
        ::dup2(fd, 2);
        ::close(fd);
    }
    ~StderrCapture() { Restore(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    // The lines written so far; standard error is the test's own again afterwards.
    QStringList Lines() {
        Restore();
        QFile f(file_.filePath("err"));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    void Restore() {
        if (saved_ < 0) return;
        std::fflush(stderr);
        ::dup2(saved_, 2);
        ::close(saved_);
        saved_ = -1;
    }
    QTemporaryDir file_;
    int saved_ = -1;
};

struct NodeState {
    mode_t mode = 0;
    ino_t inode = 0;
    dev_t rdev = 0;
    bool operator==(const NodeState&) const = default;
};

NodeState StateOf(const QString& path) {
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0) return {};
    return {st.st_mode, st.st_ino, st.st_rdev};
}

bool MakeSocket(const QString& path) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    const QByteArray native = QFile::encodeName(path);
    if (fd < 0 || native.size() >= static_cast<qsizetype>(sizeof addr.sun_path)) return false;
    std::memcpy(addr.sun_path, native.constData(), native.size());
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
    ::close(fd);
    return ok;
}

// Makes the thing a row names at target; false when this machine does not allow it.
bool MakeNode(const QString& kind, const QString& target) {
    const QByteArray native = QFile::encodeName(target);
    if (kind == QLatin1String("fifo")) return ::mkfifo(native.constData(), 0600) == 0;
    if (kind == QLatin1String("device"))
        return ::mknod(native.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    if (kind == QLatin1String("folder")) return QDir().mkdir(target);
    if (kind == QLatin1String("socket")) return MakeSocket(target);
    return kind == QLatin1String("nothing");
}

// Runs f, but gives up after a few seconds should it hang in open() on a named pipe: the pipe then
// gets writers that close at once, each open of it sees the end of the file, and f can end.
template <typename F> bool FinishesInTime(F f, const QString& pipe) {
    auto done = std::async(std::launch::async, f);
    if (done.wait_for(std::chrono::seconds(5)) == std::future_status::ready) return true;
    while (done.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) ::close(fd);
    }
    return false;
}

} // namespace

class TestSettings : public QObject {
    Q_OBJECT

    // A fresh folder for every case, so that no two cases' reports are the same line.
    std::unique_ptr<QTemporaryDir> dir_;
    QString File() const { return tk86::SettingsFilePath(App); }

private slots:
    void init() {
        dir_ = std::make_unique<QTemporaryDir>();
        QVERIFY(dir_->isValid());
        tk86::SetSettingsFolder(dir_->path());
    }
    void cleanup() {
        tk86::SetSettingsFolder({});
        dir_.reset();
    }

    void fileIsWhereQSettingsPutsIt() {
        tk86::SetSettingsFolder({});
        const QByteArray old = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", dir_->path().toUtf8());
        QCOMPARE(tk86::SettingsFilePath(App), dir_->filePath("tk86/tk86.ini"));
        QCOMPARE(tk86::SettingsFilePath(App),
                 QSettings(QSettings::IniFormat, QSettings::UserScope, App, App).fileName());
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(tk86::SettingsFilePath(App), QDir::homePath() + "/.config/tk86/tk86.ini");
        qputenv("XDG_CONFIG_HOME", old);
    }

    void missingFileIsMadeOnSaving() {
        StderrCapture err;
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "0"), QString("0"));
        tk86::SaveSetting(App, Section, "ComPort", "3");
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "0"), QString("3"));
        QVERIFY(QFileInfo(File()).isFile());
        QCOMPARE(err.Lines(), QStringList());
    }

    // Dotfiles kept in a repository: the link stays a link and its file holds the values.
    void symlinkToRegularFileIsReadAndWrittenThrough() {
        const QString real = dir_->filePath("dotfiles/tk86.ini");
        QVERIFY(QDir().mkpath(QFileInfo(real).absolutePath()));
        QFile f(real);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[Config]\nComPort=2\n");
        f.close();
        QVERIFY(QDir().mkpath(QFileInfo(File()).absolutePath()));
        QVERIFY(QFile::link(real, File()));

        StderrCapture err;
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "0"), QString("2"));
        tk86::SaveSetting(App, Section, "Baudrate", "5");
        QVERIFY(QFileInfo(File()).isSymLink());
        QSettings direct(real, QSettings::IniFormat);
        QCOMPARE(direct.value("Config/Baudrate").toString(), QString("5"));
        QCOMPARE(direct.value("Config/ComPort").toString(), QString("2"));
        QCOMPARE(err.Lines(), QStringList());
    }

    // A hand-edited file: a value is read as the file holds it, and saving another key neither
    // brings back nor loses a value that reading did not show.
    void handEditedFileReadsAsASaveKeepsIt_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("rate");
        QTest::newRow("a section named with a slash first")
            << QByteArray("[Config/]\nComPort=1\n[Config]\nBaudrate=2\n") << "none"
            << "2";
        QTest::newRow("a section named with a backslash first")
            << QByteArray("[Config\\]\nComPort=1\n[Config]\nBaudrate=2\n") << "none"
            << "2";
        QTest::newRow("an unclosed section first")
            << QByteArray("junk\n[Config\\\nBaud=1\n[Config]\nBaudrate=rate=2") << "none"
            << "rate=2";
        QTest::newRow("the section twice")
            << QByteArray("[Config]\nComPort=1\n[Other]\nx=1\n[Config]\nBaudrate=2\n") << "1"
            << "2";
    }
    void handEditedFileReadsAsASaveKeepsIt() {
        QFETCH(QByteArray, content);
        QFETCH(QString, port);
        QFETCH(QString, rate);
        QVERIFY(QDir().mkpath(QFileInfo(File()).absolutePath()));
        QFile f(File());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();

        StderrCapture err;
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "none"), port);
        QCOMPARE(tk86::GetSetting(App, Section, "Baudrate", "none"), rate);
        tk86::SaveSetting(App, Section, "Parity", "1");
        QCOMPARE(tk86::GetSetting(App, Section, "Parity", "none"), QString("1"));
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "none"), port);
        QCOMPARE(tk86::GetSetting(App, Section, "Baudrate", "none"), rate);
        // Only the copy of what the save dropped is told (see below).
        QCOMPARE(err.Lines().filter(QRegularExpression("^(?!.* holds lines that a save does not keep)")),
                 QStringList());
    }

    // A save keeps only what QSettings understood: a file it would cut down (comments, stray lines)
    // is first copied as it was to <file>.bak, once a run, and standard error says so.
    void linesASaveDropsAreKeptInACopy_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("copied");
        QTest::newRow("a comment") << QByteArray("; the port of the bench\n[Config]\nComPort=2\n") << true;
        QTest::newRow("a comment after a value") << QByteArray("[Config]\nComPort=2 ; bench\n") << true;
        QTest::newRow("a hash comment") << QByteArray("[Config]\n# bench\nComPort=2\n") << true;
        QTest::newRow("a stray line") << QByteArray("[Config]\nComPort=2\nBaudrate\n") << true;
        QTest::newRow("an unclosed section") << QByteArray("[Config\nComPort=2\n") << true;
        QTest::newRow("only what a save keeps")
            << QByteArray("\n[Config]\nComPort = 2\n\n[Other]\nx=\"a b\"\n") << false;
    }
    void linesASaveDropsAreKeptInACopy() {
        QFETCH(QByteArray, content);
        QFETCH(bool, copied);
        QVERIFY(QDir().mkpath(QFileInfo(File()).absolutePath()));
        QFile f(File());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        StderrCapture err;
        tk86::SaveSetting(App, Section, "Parity", "1");
        tk86::SaveSetting(App, Section, "Parity", "2"); // the run's second save copies nothing
        const QStringList lines = err.Lines();
        QFile bak(File() + ".bak");
        QCOMPARE(bak.exists(), copied);
        if (!copied) {
            QCOMPARE(lines, QStringList());
            return;
        }
        QVERIFY(bak.open(QIODevice::ReadOnly));
        QCOMPARE(bak.readAll(), content);
        QCOMPARE(lines,
                 QStringList{"tk86: the settings file " + File() +
                             " holds lines that a save does not keep (comments, lines without \"=\"): the "
                             "file as it was is kept in " +
                             File() + ".bak"});
        QCOMPARE(tk86::GetSetting(App, Section, "Parity", "none"), QString("2"));
    }

    void notAFileIsNeverTouched_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("throughLink");
        QTest::addColumn<QString>("told");
        QTest::newRow("named pipe") << "fifo" << false << "is a named pipe (FIFO)";
        QTest::newRow("link to a named pipe") << "fifo" << true << "leads to a named pipe (FIFO)";
        QTest::newRow("link to a device node") << "device" << true << "leads to a character device";
        QTest::newRow("device node") << "device" << false << "is a character device";
        QTest::newRow("folder") << "folder" << false << "is a folder";
        QTest::newRow("link to a folder") << "folder" << true << "leads to a folder";
        QTest::newRow("socket") << "socket" << false << "is a socket";
        QTest::newRow("link to nothing") << "nothing" << true << "is a symbolic link to nothing";
    }
    void notAFileIsNeverTouched() {
        QFETCH(QString, kind);
        QFETCH(bool, throughLink);
        QFETCH(QString, told);
        QVERIFY(QDir().mkpath(QFileInfo(File()).absolutePath()));
        // Elsewhere, as a device node is, when reached through a link.
        const QString target = throughLink ? dir_->filePath("node") : File();
        if (!MakeNode(kind, target)) QSKIP("this machine does not let the test make the node");
        if (throughLink) QVERIFY(QFile::link(target, File()));
        const NodeState before = StateOf(target);
        const NodeState linkBefore = StateOf(File());

        StderrCapture err;
        QString read;
        const bool inTime = FinishesInTime(
            [&] {
                read = tk86::GetSetting(App, Section, "ComPort", "dflt");
                tk86::SaveSetting(App, Section, "ComPort", "4");
                tk86::SaveSetting(App, Section, "Baudrate", "7");
                tk86::GetSetting(App, Section, "Baudrate", "0");
            },
            target);
        const QStringList lines = err.Lines();
        QVERIFY2(inTime, "the settings store opened what is not a file");
        QCOMPARE(read, QString("dflt"));
        QCOMPARE(StateOf(target), before);
        QCOMPARE(StateOf(File()), linkBefore);
        QVERIFY(!QFileInfo::exists(File() + ".lock"));
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(File() + " " + told), qPrintable(lines[0]));
        QVERIFY2(lines[0].contains("the default settings are used and nothing is saved"),
                 qPrintable(lines[0]));
    }

    // QSettings' lock file beside the settings gets the same check.
    void lockPathThatIsAPipeIsNeverOpened() {
        QVERIFY(QDir().mkpath(QFileInfo(File()).absolutePath()));
        QVERIFY(::mkfifo(QFile::encodeName(File() + ".lock").constData(), 0600) == 0);
        StderrCapture err;
        QVERIFY(FinishesInTime([] { tk86::SaveSetting(App, Section, "ComPort", "1"); }, File() + ".lock"));
        const QStringList lines = err.Lines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].contains(".lock is a named pipe"), qPrintable(lines[0]));
        QVERIFY(!QFileInfo::exists(File()));
    }

    void failedSaveIsToldOnceWithTheReason_data() {
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<QString>("reason");
        QTest::newRow("folder is a file") << "file-for-folder"
                                          << "tk86 is not a folder";
        QTest::newRow("configuration folder is a file") << "file-for-config"
                                                        << "is not a folder";
        QTest::newRow("folder not writable") << "read-only-folder"
                                             << "Permission denied";
    }
    void failedSaveIsToldOnceWithTheReason() {
        QFETCH(QString, setUp);
        QFETCH(QString, reason);
        const QString folder = QFileInfo(File()).absolutePath();
        if (setUp == "file-for-folder") {
            QFile f(folder);
            QVERIFY(f.open(QIODevice::WriteOnly));
        } else if (setUp == "file-for-config") {
            QFile f(dir_->filePath("config"));
            QVERIFY(f.open(QIODevice::WriteOnly));
            tk86::SetSettingsFolder(dir_->filePath("config/deeper"));
        } else {
            if (::geteuid() == 0) QSKIP("the superuser may write into any folder");
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
        }
        StderrCapture err;
        tk86::SaveSetting(App, Section, "ComPort", "1");
        tk86::SaveSetting(App, Section, "Baudrate", "2");
        const QStringList lines = err.Lines();
        if (setUp == "read-only-folder")
            QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines[0].startsWith("tk86: the settings could not be saved to " +
                                     tk86::SettingsFilePath(App) + ": "),
                 qPrintable(lines[0]));
        QVERIFY2(lines[0].endsWith(reason), qPrintable(lines[0]));
        QCOMPARE(tk86::GetSetting(App, Section, "ComPort", "none"), QString("none"));
    }
};

QTEST_GUILESS_MAIN(TestSettings)
#include "test_settings.moc"
