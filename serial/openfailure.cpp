// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/openfailure.h"

#include "serial/lockcleanup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSerialPort>
#include <algorithm>
#include <cstring>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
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
    return holder ? BusyReason(*holder) : QStringLiteral("device busy");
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

// The names of the lock files this process takes for the device: QSerialPort's name for the path as
// given, and for the device it resolves to when that is another (a /dev/serial/by-id/ link), so that
// a program naming the device either way finds the lock.
QStringList OwnLockNames(const QString& path) {
    QStringList names;
    for (const QString& p : {path, QFileInfo(path).canonicalFilePath()}) {
        if (p.isEmpty()) continue;
        QString rel = p.startsWith(QLatin1String("/dev/")) ? p.mid(5) : p;
        names << QStringLiteral("LCK..") + rel.replace('/', '_');
    }
    names.removeDuplicates();
    return names;
}

// The longest first line of a lock file that is read for its pid.
constexpr qsizetype LockLineBytes = 256;

// Folders every user may write to, where a lock file proves nothing by itself: their real paths,
// resolved once for all the folders looked in.
class OpenFolders {
public:
    OpenFolders() {
        for (const QString& shared : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp"), QDir::tempPath()})
            real_ << QFileInfo(shared).canonicalFilePath();
    }
    bool Holds(const QString& dir) const {
        const QString real = QFileInfo(dir).canonicalFilePath();
        return !real.isEmpty() && real_.contains(real);
    }

private:
    QStringList real_;
};

bool OpenToEveryone(const QString& dir) {
    return OpenFolders().Holds(dir);
}

// A lock file's first bytes; nothing for what is not a regular file (a named pipe left there would
// block a read, a device would never end). The file is never followed through a symlink. absent
// tells that no entry of that name is there at all.
std::optional<QByteArray> ReadLockFile(const QString& file, bool* absent = nullptr) {
    const QByteArray native = QFile::encodeName(file);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        if (absent) *absent = errno == ENOENT;
        return std::nullopt;
    }
    if (!S_ISREG(st.st_mode)) return std::nullopt;
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::optional<QByteArray> content;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        // One byte more than a pid line may take, to know whether the line ends in time.
        char buf[LockLineBytes + 1];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n >= 0) content = QByteArray(buf, static_cast<qsizetype>(n));
    }
    ::close(fd);
    return content;
}

// Whether the process has the device open, as far as this user may see its open files.
bool HasOpen(long pid, const QString& canonical) {
    if (canonical.isEmpty()) return false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QString& fd : fds.entryList(QDir::System | QDir::NoDotAndDotDot))
        if (QFile::symLinkTarget(fds.filePath(fd)) == canonical) return true;
    return false;
}

enum class LockState { Absent, Stale, Held, Unproven };

// What one lock file says about the device: nothing, a stale lock, a holder, or a live process that
// does not prove to hold it.
LockState ReadLock(const QString& file, const QString& canonical, bool shared, DeviceHolder& holder) {
    bool absent = false;
    const auto content = ReadLockFile(file, &absent);
    if (!content) {
        if (absent) return LockState::Absent;
        return QFileInfo::exists(file) || QFileInfo(file).isSymLink() ? LockState::Unproven
                                                                      : LockState::Absent;
    }
    // An empty file may be a lock that its maker has not written yet.
    if (content->isEmpty()) return LockState::Unproven;
    const auto pid = LockFilePid(*content);
    if (!pid || !Alive(*pid)) return LockState::Stale; // a stale lock holds nothing
    if (shared && !HasOpen(*pid, canonical)) return LockState::Unproven;
    QString who = ProcessName(*pid);
    if (who.isEmpty()) who = QString::fromLocal8Bit(content->split('\n').value(1)).trimmed();
    holder = DeviceHolder{*pid, who, QFileInfo(file).absoluteFilePath()};
    return LockState::Held;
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
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QStringList names = LockNames(path);
    const OpenFolders open;
    for (const QString& dir : lockDirs) {
        const bool shared = open.Holds(dir);
        for (const QString& name : names) {
            DeviceHolder h;
            if (ReadLock(QDir(dir).filePath(name), canonical, shared, h) == LockState::Held) return h;
        }
    }
#else
    Q_UNUSED(path);
    Q_UNUSED(lockDirs);
#endif
    return std::nullopt;
}

std::optional<long> LockFilePid(const QByteArray& content) {
    // Four bytes are a binary int unless they are digits and blanks: a pid's top byte is 0, while any
    // of its other bytes may be a line end.
    if (content.size() == static_cast<qsizetype>(sizeof(int))) {
        bool text = true;
        for (char c : content)
            text = text && ((c >= '0' && c <= '9') || c == ' ' || (c >= '\t' && c <= '\r'));
        if (!text) {
            int pid = 0;
            std::memcpy(&pid, content.constData(), sizeof pid);
            return pid > 0 ? std::optional<long>(pid) : std::nullopt;
        }
    }
    const qsizetype end = content.indexOf('\n');
    // A first line past the first bytes that a lock file's reader takes is no pid line.
    if ((end < 0 ? content.size() : end) > LockLineBytes) return std::nullopt;
    const QByteArray line = (end < 0 ? content : content.left(end)).trimmed();
    if (line.isEmpty() || line.size() > 10) return std::nullopt;
    long pid = 0;
    for (char c : line) {
        if (c < '0' || c > '9') return std::nullopt;
        pid = pid * 10 + (c - '0');
    }
    if (pid <= 0 || pid > INT_MAX) return std::nullopt;
    return pid;
}

QString BusyReason(const DeviceHolder& holder) {
    return QStringLiteral("device busy: held by ") + DescribeHolder(holder);
}

QStringList LockDirsByChoice() {
    return {
        QStringLiteral("/var/lock"),         QStringLiteral("/etc/locks"), QStringLiteral("/var/spool/locks"),
        QStringLiteral("/var/spool/uucp"),   QStringLiteral("/tmp"),       QStringLiteral("/var/tmp"),
        QStringLiteral("/var/lock/lockdev"), QStringLiteral("/run/lock"),  QDir::tempPath()};
}

DeviceLock::~DeviceLock() {
#ifdef Q_OS_UNIX
    for (const Held& h : held_) {
        UnregisterHeldLock(h.path.constData());
        ::unlink(h.path.constData());
        ::close(h.fd);
    }
#endif
}

QStringList DeviceLock::Files() const {
    QStringList files;
    for (const Held& h : held_)
        files << QFile::decodeName(h.path);
    return files;
}

struct LockTaker {
    static LockAttempt Take(const QString& path, const QStringList& readDirs, const QStringList& writeDirs);
};

#ifdef Q_OS_UNIX
namespace {

QString ThisProgram() {
    const QString exe = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return exe.isEmpty() ? ProcessName(::getpid()) : QFileInfo(exe).fileName();
}

QString HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return QString::fromLocal8Bit(name);
}

// QSerialPort's choice: the first folder that may be read and holds the file or may get it.
QString ChosenDir(const QStringList& dirs, const QString& name) {
    for (const QString& dir : dirs) {
        const QFileInfo info(dir);
        if (info.isDir() && info.isReadable() &&
            (QFileInfo::exists(QDir(dir).filePath(name)) || info.isWritable()))
            return dir;
    }
    return {};
}

} // namespace
#endif

LockAttempt LockTaker::Take(const QString& path, const QStringList& readDirs, const QStringList& writeDirs) {
    LockAttempt r;
    r.holder = LockHolder(path, readDirs);
    if (r.holder) return r;
    r.lock = std::make_unique<DeviceLock>();
#ifdef Q_OS_UNIX
    const QString canonical = QFileInfo(path).canonicalFilePath();
    const QByteArray content = QByteArray::number(static_cast<qint64>(::getpid())) + '\n' +
                               ThisProgram().toLocal8Bit() + '\n' + HostName().toLocal8Bit() + '\n';
    QStringList notes;
    for (const QString& name : OwnLockNames(path)) {
        const QString dir = ChosenDir(writeDirs.isEmpty() ? LockDirsByChoice() : writeDirs, name);
        if (dir.isEmpty()) {
            notes << QStringLiteral("no lock folder may be written");
            continue;
        }
        const QString file = QDir(dir).filePath(name);
        const QByteArray native = QFile::encodeName(file);
        int fd = -1;
        for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
            fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC,
                        0644);
            if (fd >= 0 || errno != EEXIST) break;
            // Made since the look above: a holder that came first, or a stale lock to remove.
            DeviceHolder h;
            const LockState state = ReadLock(file, canonical, OpenToEveryone(dir), h);
            if (state == LockState::Held) {
                r.lock.reset();
                r.holder = h;
                return r;
            }
            if (state != LockState::Stale || ::unlink(native.constData()) != 0) {
                errno = EEXIST;
                break;
            }
        }
        if (fd < 0) {
            notes << file + QStringLiteral(": ") +
                         (errno == EEXIST ? QStringLiteral("a file that is no lock of a live holder is there")
                                          : QString::fromLocal8Bit(std::strerror(errno)));
            continue;
        }
        const bool written = ::write(fd, content.constData(), static_cast<std::size_t>(content.size())) ==
                             static_cast<ssize_t>(content.size());
        ::flock(fd, LOCK_EX | LOCK_NB);
        if (!written) {
            notes << file + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
            ::unlink(native.constData());
            ::close(fd);
            continue;
        }
        RegisterHeldLock(native.constData());
        r.lock->held_.push_back({native, fd});
    }
    if (!notes.isEmpty())
        r.note = QStringLiteral("no lock file for %1 (%2): used without one").arg(path, notes.join("; "));
#else
    Q_UNUSED(writeDirs);
#endif
    return r;
}

LockAttempt TakeDeviceLock(const QString& path, const QStringList& readDirs, const QStringList& writeDirs) {
    return LockTaker::Take(path, readDirs, writeDirs);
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
