// SPDX-License-Identifier: GPL-3.0-or-later
// What the tool says about a device that would not open, on real pseudo-terminals: a device held by
// another process (its lock file, its exclusive mode) is busy and names the holder; a user without
// access is sent to the device's group; a missing device is missing.
#include "serial/openfailure.h"

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSerialPort>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace tk86;

extern "C" int __lsan_is_turned_off();

namespace {

// A pseudo-terminal pair whose device end nobody has open.
struct Pty {
    int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    QString device;
    Pty() {
        if (master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0)
            device = QString::fromLocal8Bit(::ptsname(master));
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
    // "LCK..pts_3" for /dev/pts/3.
    QString LockName() const { return "LCK.." + device.mid(5).replace('/', '_'); }
};

// A forked child ends with exit() in a test: the leak checker of a sanitized build would count what
// the parent's other threads held at the fork, so it is off there.
bool inForkedChild = false;

QString Self() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

} // namespace

extern "C" int __lsan_is_turned_off() {
    return inForkedChild ? 1 : 0;
}

class TestOpenFailure : public QObject {
    Q_OBJECT
private slots:
    // Lock files in a lock directory of the test's own: the holder is named only while it lives.
    void lockFiles_data() {
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("busy");
        QTest::newRow("pid as text, holder alive") << "text" << true;
        QTest::newRow("pid in ten columns, as UUCP writes it") << "uucp" << true;
        QTest::newRow("pid as a binary int") << "binary" << true;
        QTest::newRow("stale: holder gone") << "dead" << false;
        QTest::newRow("no pid") << "garbage" << false;
        QTest::newRow("pid without a line end, as socat writes it") << "bare" << true;
        QTest::newRow("a named pipe: passed over, never waited on") << "fifo" << false;
        QTest::newRow("a symlink to a lock elsewhere: not followed") << "symlink" << false;
    }
    void lockFiles() {
        QFETCH(QString, format);
        QFETCH(bool, busy);
        Pty pty;
        QVERIFY(!pty.device.isEmpty());
        QTemporaryDir locks;
        QProcess holder;
        holder.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(holder.waitForStarted());
        int pid = int(holder.processId());
        if (format == "dead") {
            QProcess gone;
            gone.start(QStringLiteral("true"));
            QVERIFY(gone.waitForFinished());
            pid = int(gone.processId());
        }
        QByteArray content = QByteArray::number(pid) + "\nsleep\nhost\n";
        if (format == "uucp") content = QByteArray::number(pid).rightJustified(10, ' ') + '\n';
        if (format == "binary") content = QByteArray(reinterpret_cast<const char*>(&pid), sizeof pid);
        if (format == "garbage") content = "nobody\n";
        if (format == "bare") content = QByteArray::number(pid);
        QFile lock(locks.filePath(pty.LockName()));
        if (format == "fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(lock.fileName()).constData(), 0644), 0);
        } else if (format == "symlink") {
            QFile elsewhere(locks.filePath("elsewhere"));
            QVERIFY(elsewhere.open(QIODevice::WriteOnly));
            elsewhere.write(content);
            elsewhere.close();
            QVERIFY(QFile::link(elsewhere.fileName(), lock.fileName()));
        } else {
            QVERIFY(lock.open(QIODevice::WriteOnly));
            lock.write(content);
            lock.close();
        }

        const auto found = LockHolder(pty.device, {QStringLiteral("/nonexistent"), locks.path()});
        const QString hint = OpenFailureHint(QSerialPort::PermissionError, pty.device, {locks.path()});
        holder.kill();
        holder.waitForFinished();
        QCOMPARE(found.has_value(), busy);
        if (busy) {
            QCOMPARE(found->pid, long(pid));
            QCOMPARE(found->name, QStringLiteral("sleep"));
            QCOMPARE(hint, QStringLiteral("device busy: held by sleep (pid %1, lock file %2)")
                               .arg(pid)
                               .arg(lock.fileName()));
        } else {
            QCOMPARE(hint, QString()); // a free device: nothing to add to QSerialPort's own text
        }
    }

    // The pid of a lock file's content, against the rule written out another way: the first line,
    // blanks around it, is decimal digits of a pid from 1 to 2^31-1; four bytes that are not text
    // are a binary int.
    void lockFilePid_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<long>("pid"); // 0: none
        const int binary = 4242;
        QTest::newRow("text") << QByteArray("812\nminicom\n") << 812L;
        QTest::newRow("UUCP's ten columns") << QByteArray("       812\n") << 812L;
        QTest::newRow("bare, socat") << QByteArray("12345") << 12345L;
        QTest::newRow("bare, four digits") << QByteArray("1234") << 1234L;
        QTest::newRow("blanks after") << QByteArray(" 77 \t\nx") << 77L;
        QTest::newRow("binary int") << QByteArray(reinterpret_cast<const char*>(&binary), sizeof binary)
                                    << long(binary);
        // A pid whose bytes hold a line end (10) is still a binary int: its top byte is 0.
        for (const int withLineEnd : {0x0A0A, 0x0A31, 0x0A3131}) {
            QTest::addRow("binary int %d, a line-end byte", withLineEnd)
                << QByteArray(reinterpret_cast<const char*>(&withLineEnd), sizeof withLineEnd)
                << long(withLineEnd);
        }
        QTest::newRow("four bytes of text with its line end") << QByteArray("812\n") << 812L;
        QTest::newRow("largest") << QByteArray("2147483647\n") << 2147483647L;
        QTest::newRow("beyond int") << QByteArray("2147483648\n") << 0L;
        QTest::newRow("eleven digits") << QByteArray("00000000001") << 0L;
        QTest::newRow("zero") << QByteArray("0\n") << 0L;
        QTest::newRow("negative") << QByteArray("-5\n") << 0L;
        QTest::newRow("plus sign") << QByteArray("+5\n") << 0L;
        QTest::newRow("two numbers") << QByteArray("12 34\n") << 0L;
        QTest::newRow("empty first line") << QByteArray("\n812\n") << 0L;
        QTest::newRow("empty") << QByteArray() << 0L;
        QTest::newRow("a first line past 256 bytes") << "12" + QByteArray(300, ' ') + "\n" << 0L;
        QTest::newRow("a first line of 256 bytes") << "12" + QByteArray(254, ' ') + "\nx" << 12L;
        QTest::newRow("words") << QByteArray("nobody\n") << 0L;
    }
    void lockFilePid() {
        QFETCH(QByteArray, content);
        QFETCH(long, pid);
        QCOMPARE(LockFilePid(content).value_or(0), pid);
    }

    // In a folder every user may write to (here the temporary folder, by TMPDIR), a lock file counts
    // only for a live process that has the device open: a file naming any other process (pid 1, the
    // user's own shell) locks nobody out.
    void sharedFolderNeedsTheDeviceOpen_data() {
        QTest::addColumn<QString>("holder");
        QTest::addColumn<bool>("busy");
        QTest::newRow("a process with the device open") << "self" << true;
        QTest::newRow("a live process without it") << "sleep" << false;
        QTest::newRow("init") << "init" << false;
    }
    void sharedFolderNeedsTheDeviceOpen() {
        QFETCH(QString, holder);
        QFETCH(bool, busy);
        Pty pty;
        QTemporaryDir shared;
        const QByteArray oldTmp = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(shared.path()));
        QProcess sleeper;
        sleeper.start(QStringLiteral("sleep"), {QStringLiteral("30")});
        QVERIFY(sleeper.waitForStarted());
        const long pid = holder == "self"   ? long(::getpid())
                         : holder == "init" ? 1L
                                            : long(sleeper.processId());
        const int fd = ::open(QFile::encodeName(pty.device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QFile lock(shared.filePath(pty.LockName()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(qint64(pid)) + '\n');
        lock.close();
        const auto found = LockHolder(pty.device, {shared.path()});
        qputenv("TMPDIR", oldTmp);
        // The same file in a folder of its own: the UUCP convention, a live pid holds.
        const auto unshared = LockHolder(pty.device, {shared.path()});
        ::close(fd);
        sleeper.kill();
        sleeper.waitForFinished();
        QCOMPARE(found.has_value(), busy);
        if (busy) QCOMPARE(found->pid, pid);
        QVERIFY(unshared.has_value());
        QCOMPARE(unshared->pid, pid);
    }

    // tk86-cli's lock: QSerialPort's name and content, refused while another holds the device,
    // a stale one replaced, and gone with its owner.
    void takesTheLockFile() {
        Pty pty;
        QTemporaryDir dir;
        const QString file = dir.filePath(pty.LockName());
        {
            const LockAttempt a = TakeDeviceLock(pty.device, {dir.path()}, {dir.path()});
            QVERIFY(a.lock && !a.holder);
            QCOMPARE(a.note, QString());
            QCOMPARE(a.lock->Files(), QStringList{file});
            QFile f(file);
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString program = QFileInfo(QFile::symLinkTarget("/proc/self/exe")).fileName();
            QCOMPARE(f.readAll(), QByteArray::number(qint64(::getpid())) + '\n' + program.toLocal8Bit() +
                                      '\n' + QSysInfo::machineHostName().toLocal8Bit() + '\n');
            // A second taker finds the first.
            const LockAttempt second = TakeDeviceLock(pty.device, {dir.path()}, {dir.path()});
            QVERIFY(!second.lock && second.holder);
            QCOMPARE(second.holder->pid, long(::getpid()));
            QCOMPARE(BusyReason(*second.holder),
                     QStringLiteral("device busy: held by %1 (pid %2, lock file %3)")
                         .arg(Self())
                         .arg(::getpid())
                         .arg(file));
        }
        QVERIFY(!QFileInfo::exists(file));

        // A stale lock gives way.
        QProcess gone;
        gone.start(QStringLiteral("true"));
        QVERIFY(gone.waitForFinished());
        QFile stale(file);
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.write(QByteArray::number(gone.processId()) + "\n");
        stale.close();
        {
            const LockAttempt a = TakeDeviceLock(pty.device, {dir.path()}, {dir.path()});
            QVERIFY(a.lock);
            QCOMPARE(a.lock->Files(), QStringList{file});
        }
        QVERIFY(!QFileInfo::exists(file));

        // A named pipe in the lock's place is left alone, never opened: the device is used without
        // a lock file, and told.
        QCOMPARE(::mkfifo(QFile::encodeName(file).constData(), 0644), 0);
        {
            const LockAttempt a = TakeDeviceLock(pty.device, {dir.path()}, {dir.path()});
            QVERIFY(a.lock && !a.holder);
            QVERIFY(a.lock->Files().isEmpty());
            QVERIFY2(a.note.contains(file), qPrintable(a.note));
        }
        QVERIFY(QFileInfo(file).exists());
    }

    // Where the window's serial layer (QSerialPort) looks, the lock keeps it off, root or not, even
    // once QLockFile would take the file for stale by its age.
    void windowsSerialLayerIsKeptOff() {
        Pty pty;
        auto a = TakeDeviceLock(pty.device);
        QVERIFY(a.lock);
        QVERIFY2(a.lock->Files().size() == 1, qPrintable(a.note));
        const QByteArray file = QFile::encodeName(a.lock->Files().first());
        const timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
        QCOMPARE(::utimes(file.constData(), old), 0);
        QSerialPort window(pty.device);
        QVERIFY(!window.open(QIODevice::ReadWrite));
        QVERIFY(QFileInfo::exists(QFile::decodeName(file)));
        a.lock.reset();
        QVERIFY(!QFileInfo::exists(QFile::decodeName(file)));
        QVERIFY2(window.open(QIODevice::ReadWrite), qPrintable(window.errorString()));
        window.close();
    }

    // The lock file goes however the process ends: at exit() without its owner's help, and at each
    // signal that would end it, which still ends it (by that signal). A handler the program set
    // itself stays in force.
    void lockGoesAtEveryEnd_data() {
        QTest::addColumn<int>("sig"); // 0: exit()
        QTest::addColumn<bool>("ownHandler");
        QTest::newRow("exit") << 0 << false;
        QTest::newRow("SIGINT") << int(SIGINT) << false;
        QTest::newRow("SIGTERM") << int(SIGTERM) << false;
        QTest::newRow("SIGHUP") << int(SIGHUP) << false;
        QTest::newRow("SIGPIPE") << int(SIGPIPE) << false;
        QTest::newRow("SIGTERM, handled by the program") << int(SIGTERM) << true;
    }
    void lockGoesAtEveryEnd() {
        QFETCH(int, sig);
        QFETCH(bool, ownHandler);
        Pty pty;
        QTemporaryDir dir;
        const QString file = dir.filePath(pty.LockName());
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            inForkedChild = true;
            ::close(ready[0]);
            static volatile std::sig_atomic_t stop = 0;
            // A plain program: the test framework's own handlers go.
            for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGPIPE})
                std::signal(s, SIG_DFL);
            // The program's own handler: its signal held back until the wait, so that one sent
            // between the check and the wait cannot be missed.
            sigset_t held, unheld;
            sigemptyset(&held);
            if (ownHandler) {
                std::signal(sig, [](int) { stop = 1; });
                sigaddset(&held, sig);
            }
            sigprocmask(SIG_BLOCK, &held, &unheld);
            // Never destroyed: exit() alone must remove the lock file.
            static LockAttempt* leaked = nullptr;
            leaked = new LockAttempt(TakeDeviceLock(pty.device, {dir.path()}, {dir.path()}));
            [[maybe_unused]] const ssize_t w = ::write(ready[1], leaked->lock ? "y" : "n", 1);
            if (sig == 0) std::exit(0);
            while (!stop)
                ::sigsuspend(&unheld);
            delete leaked; // the program's own way out
            ::_exit(0);
        }
        ::close(ready[1]);
        char got = 0;
        QCOMPARE(::read(ready[0], &got, 1), ssize_t(1));
        ::close(ready[0]);
        QCOMPARE(got, 'y');
        if (sig != 0) {
            QVERIFY(QFileInfo::exists(file));
            ::kill(child, sig);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        if (sig == 0 || ownHandler) {
            QVERIFY(WIFEXITED(status));
            QCOMPARE(WEXITSTATUS(status), 0);
        } else {
            QVERIFY(WIFSIGNALED(status));
            QCOMPARE(WTERMSIG(status), sig);
        }
        QVERIFY(!QFileInfo::exists(file));
    }

    // Held without a lock file, in exclusive mode (as QSerialPort and most serial programs hold a
    // device): busy, and the process table names the holder.
    void exclusiveHolderIsNamed() {
        Pty pty;
        const int fd = ::open(QFile::encodeName(pty.device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(fd >= 0);
        QCOMPARE(::ioctl(fd, TIOCEXCL), 0);
        const QString hint = OpenFailureHint(QSerialPort::PermissionError, pty.device, {});
        ::close(fd);
        QCOMPARE(hint, QStringLiteral("device busy: held by %1 (pid %2)").arg(Self()).arg(::getpid()));
    }

    void missingDevice() {
        QCOMPARE(OpenFailureHint(QSerialPort::DeviceNotFoundError, "/nonexistent/ttyUSB0", {}),
                 QStringLiteral("no such device"));
        QCOMPARE(OpenFailureHint(QSerialPort::PermissionError, "/dev/pts/999999", {}),
                 QStringLiteral("no such device"));
    }

    // A user who may not open the device is sent to its group. As root the check runs in a child
    // that has given up root for an unprivileged user; otherwise the device's rights are taken away.
    void permissionDeniedNamesTheGroup() {
        Pty pty;
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(pty.device).constData(), &st), 0);
        const group* g = ::getgrgid(st.st_gid);
        const QString group =
            g && st.st_gid != 0 ? QString::fromLocal8Bit(g->gr_name) : QStringLiteral("dialout");
        int out[2];
        QCOMPARE(::pipe(out), 0);
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(out[0]);
            bool ok = true;
            if (::geteuid() == 0)
                ok = ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0;
            else
                ok = ::chmod(QFile::encodeName(pty.device).constData(), 0) == 0;
            const QByteArray hint =
                ok ? OpenFailureHint(QSerialPort::PermissionError, pty.device, {}).toUtf8()
                   : "cannot drop rights";
            [[maybe_unused]] const ssize_t w = ::write(out[1], hint.constData(), size_t(hint.size()));
            ::_exit(0);
        }
        ::close(out[1]);
        QByteArray got;
        char buf[256];
        for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;)
            got.append(buf, n);
        ::close(out[0]);
        int status = 0;
        ::waitpid(child, &status, 0);
        QCOMPARE(QString::fromUtf8(got), "permission denied: add your user to the " + group + " group");
    }
};

QTEST_GUILESS_MAIN(TestOpenFailure)
#include "test_openfailure.moc"
