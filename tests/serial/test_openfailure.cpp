// SPDX-License-Identifier: GPL-3.0-or-later
// What the tool says about a device that would not open, on real pseudo-terminals: a device held by
// another process (its lock file, its exclusive mode) is busy and names the holder; a user without
// access is sent to the device's group; a missing device is missing.
#include "serial/openfailure.h"

#include <QFile>
#include <QProcess>
#include <QSerialPort>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <grp.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

using namespace tk86;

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

QString Self() {
    QFile comm(QStringLiteral("/proc/self/comm"));
    return comm.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(comm.readAll()).trimmed() : QString();
}

} // namespace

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
        QFile lock(locks.filePath(pty.LockName()));
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(content);
        lock.close();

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
