// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/openfailure.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#endif

namespace tk86 {

namespace {

QString DescribeHolder(const DeviceHolder& h) {
    QString who = h.name.isEmpty() ? QStringLiteral("process %1").arg(h.pid)
                                   : QStringLiteral("%1 (pid %2").arg(h.name).arg(h.pid);
    if (h.name.isEmpty()) {
        if (!h.lockFile.isEmpty()) who += QStringLiteral(" (lock file %1)").arg(h.lockFile);
    } else {
        if (!h.lockFile.isEmpty()) who += QStringLiteral(", lock file %1").arg(h.lockFile);
        who += ')';
    }
    return who;
}

QString Busy(const std::optional<DeviceHolder>& holder) {
    return holder ? QStringLiteral("device busy: held by ") + DescribeHolder(*holder)
                  : QStringLiteral("device busy");
}

#ifdef Q_OS_UNIX

bool Alive(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

QString ProcessName(long pid) {
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    if (!comm.open(QIODevice::ReadOnly)) return {};
    return QString::fromLocal8Bit(comm.readAll()).trimmed();
}

// The names a lock file for the device may have: relative to /dev with "/" as "_" (QSerialPort,
// lockdev), the device's own name, for the path as given and as it resolves.
QStringList LockNames(const QString& path) {
    QStringList names;
    for (const QString& p : {path, QFileInfo(path).canonicalFilePath()}) {
        if (p.isEmpty()) continue;
        QString rel = p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : p;
        names << QStringLiteral("LCK..") + rel.replace('/', '_');
        names << QStringLiteral("LCK..") + QFileInfo(p).fileName();
    }
    names.removeDuplicates();
    return names;
}

// A lock file's pid: ten characters of decimal text (a newline after it), or a binary int.
long LockPid(const QByteArray& content) {
    if (content.size() == static_cast<qsizetype>(sizeof(int)) && !content.contains('\n')) {
        bool text = true;
        for (char c : content)
            text = text && ((c >= '0' && c <= '9') || c == ' ');
        if (!text) {
            int pid = 0;
            std::memcpy(&pid, content.constData(), sizeof pid);
            return pid;
        }
    }
    bool ok = false;
    const long pid = content.left(content.indexOf('\n')).trimmed().toLong(&ok);
    return ok ? pid : 0;
}

// A process that has the device open, found in the process table (only processes this user may see).
std::optional<DeviceHolder> ProcessHolding(const QString& canonical) {
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& p : pids) {
        bool ok = false;
        const long pid = p.toLong(&ok);
        if (!ok) continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(fds.filePath(fd)) == canonical)
                return DeviceHolder{pid, ProcessName(pid), {}};
    }
    return std::nullopt;
}

// A user who may not open the device: which group would let them, and whether they are in it already
// (then only this login session is not).
QString PermissionDenied(const QString& canonical) {
    struct stat st {};
    QString groupName = QStringLiteral("dialout");
    gid_t gid = 0;
    if (::stat(QFile::encodeName(canonical).constData(), &st) == 0) {
        gid = st.st_gid;
        if (const struct group* g = ::getgrgid(gid); g && g->gr_name && gid != 0)
            groupName = QString::fromLocal8Bit(g->gr_name);
    }
    const QString prefix = QStringLiteral("permission denied: ");
    if (gid == 0) return prefix + "add your user to the " + groupName + " group";
    std::vector<gid_t> mine(static_cast<std::size_t>(std::max(::getgroups(0, nullptr), 0)));
    mine.resize(
        static_cast<std::size_t>(std::max(::getgroups(static_cast<int>(mine.size()), mine.data()), 0)));
    if (::getegid() == gid || std::find(mine.begin(), mine.end(), gid) != mine.end())
        return prefix + "the device does not let the " + groupName + " group read and write it";
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_name) {
        int n = 64;
        std::vector<gid_t> listed(static_cast<std::size_t>(n));
        if (::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &n) < 0) {
            listed.resize(static_cast<std::size_t>(n));
            ::getgrouplist(pw->pw_name, pw->pw_gid, listed.data(), &n);
        }
        listed.resize(static_cast<std::size_t>(std::max(n, 0)));
        if (std::find(listed.begin(), listed.end(), gid) != listed.end())
            return prefix + "your user is in the " + groupName +
                   " group, but not yet this session: log out and in again";
    }
    return prefix + "add your user to the " + groupName + " group";
}

#endif

} // namespace

QStringList DefaultLockDirs() {
    return {QStringLiteral("/var/lock"),       QStringLiteral("/run/lock"),
            QStringLiteral("/etc/locks"),      QStringLiteral("/var/spool/locks"),
            QStringLiteral("/var/spool/uucp"), QStringLiteral("/tmp"),
            QStringLiteral("/var/tmp"),        QStringLiteral("/var/lock/lockdev")};
}

std::optional<DeviceHolder> LockHolder(const QString& path, const QStringList& lockDirs) {
#ifdef Q_OS_UNIX
    for (const QString& dir : lockDirs) {
        for (const QString& name : LockNames(path)) {
            QFile f(QDir(dir).filePath(name));
            if (!f.open(QIODevice::ReadOnly)) continue;
            const QByteArray content = f.read(256);
            const long pid = LockPid(content);
            if (!Alive(pid)) continue; // a stale lock holds nothing
            QString who = ProcessName(pid);
            if (who.isEmpty()) who = QString::fromLocal8Bit(content.split('\n').value(1)).trimmed();
            return DeviceHolder{pid, who, QFileInfo(f.fileName()).absoluteFilePath()};
        }
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(lockDirs);
#endif
    return std::nullopt;
}

QString OpenFailureHint(int qtError, const QString& path, const QStringList& lockDirs) {
#ifdef Q_OS_UNIX
    const QString canonical = QFileInfo(path).canonicalFilePath();
    if (canonical.isEmpty()) return QStringLiteral("no such device");
    if (auto holder = LockHolder(path, lockDirs)) return Busy(holder);
    // Ask the system itself: its error tells a held device from a forbidden one.
    const int fd =
        ::open(QFile::encodeName(canonical).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EACCES:
        case EPERM:
            return PermissionDenied(canonical);
        case EBUSY:
            return Busy(ProcessHolding(canonical));
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return QStringLiteral("no such device");
        default:
            return {};
        }
    }
    int exclusive = 0;
#ifdef TIOCGEXCL
    if (::ioctl(fd, TIOCGEXCL, &exclusive) != 0) exclusive = 0;
#endif
    ::close(fd);
    // Open to this user (root passes an exclusive open): held, if anybody has it.
    if (exclusive) return Busy(ProcessHolding(canonical));
    if (qtError == QSerialPort::PermissionError || qtError == QSerialPort::OpenError)
        if (auto holder = ProcessHolding(canonical)) return Busy(holder);
    if (qtError == QSerialPort::DeviceNotFoundError) return QStringLiteral("no such device");
    return {};
#else
    Q_UNUSED(lockDirs);
    Q_UNUSED(path);
    switch (qtError) {
    case QSerialPort::PermissionError:
        return QStringLiteral("permission denied or device busy");
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("no such device");
    default:
        return {};
    }
#endif
}

} // namespace tk86
