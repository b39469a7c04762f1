// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/regularfile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86 {

namespace {

// Classifies paths and reads whole files within a size limit, refusing what is not a regular file.
// CheckFile looks without opening, and NotRegularReason turns its result into a phrase.
// ReadDocument relies on both, then opens the file, examines the open descriptor and hands it to
// ReadAll, which ReadStandardInput uses directly. Failures come back as text in the result's
// error, with data left unset.
FileKind KindOf(mode_t mode) {
    if (S_ISREG(mode)) return FileKind::Regular;
    if (S_ISDIR(mode)) return FileKind::Folder;
    if (S_ISFIFO(mode)) return FileKind::NamedPipe;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return FileKind::Device;
    if (S_ISSOCK(mode)) return FileKind::Socket;
    return FileKind::Unknown;
}

QString KindText(mode_t mode) {
    if (S_ISDIR(mode)) return QStringLiteral("a folder");
    if (S_ISFIFO(mode)) return QStringLiteral("a named pipe (FIFO)");
    if (S_ISCHR(mode)) return QStringLiteral("a character device");
    if (S_ISBLK(mode)) return QStringLiteral("a block device");
    if (S_ISSOCK(mode)) return QStringLiteral("a socket");
    return QStringLiteral("not a regular file");
}

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Only whole multiples are shown in MB: 1048576 gives "1 MB", 1500000 gives "1500000 bytes".
QString SizeText(qint64 bytes) {
    return bytes % (1024 * 1024) == 0 ? QStringLiteral("%1 MB").arg(bytes / (1024 * 1024))
                                      : QStringLiteral("%1 bytes").arg(bytes);
}

// Reads fd to its end, refusing more than maxBytes.
DocumentRead ReadAll(int fd, qint64 maxBytes) {
    DocumentRead r;
    QByteArray data;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        // A signal that interrupts the read before any data arrived is no failure, so the read is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            r.error = ErrnoText(errno);
            return r;
        }
        if (n == 0) break;
        data.append(buf, n);
        // Checked after each block, so memory use passes the limit by at most one buffer; input of
        // exactly maxBytes is accepted.
        if (data.size() > maxBytes) {
            r.error =
                QStringLiteral("it is larger than %1, more than any profile holds").arg(SizeText(maxBytes));
            return r;
        }
    }
    // Empty input sets data to an empty array, which still counts as a successful read.
    r.data = data;
    return r;
}

} // namespace

FileCheck CheckFile(const QString& path) {
    FileCheck c;
    const QByteArray native = QFile::encodeName(path);
    struct stat st {};
    if (::lstat(native.constData(), &st) != 0) {
        const int error = errno;
        // ENOTDIR means a part of the way is not a folder, so nothing can exist at the path
        // either; other errors leave the answer open.
        c.kind = error == ENOENT || error == ENOTDIR ? FileKind::Absent : FileKind::Unknown;
        c.error = c.kind == FileKind::Unknown ? error : 0;
        return c;
    }
    // lstat described the link itself; stat overwrites st, so kind and mode below are those of the
    // target.
    if (S_ISLNK(st.st_mode)) {
        c.throughLink = true;
        if (::stat(native.constData(), &st) != 0) {
            const int error = errno;
            c.kind = error == ENOENT || error == ENOTDIR ? FileKind::DanglingLink : FileKind::Unknown;
            c.error = c.kind == FileKind::Unknown ? error : 0;
            return c;
        }
    }
    c.kind = KindOf(st.st_mode);
    c.mode = st.st_mode;
    return c;
}

QString NotRegularReason(const QString& path) {
    const FileCheck c = CheckFile(path);
    switch (c.kind) {
    case FileKind::Absent:
    case FileKind::Regular:
        return {};
    case FileKind::DanglingLink:
        return QStringLiteral("is a symbolic link to nothing");
    case FileKind::Unknown:
        if (c.error != 0)
            return (c.throughLink ? QStringLiteral("cannot be followed (")
                                  : QStringLiteral("cannot be checked (")) +
                   ErrnoText(c.error) + QLatin1Char(')');
        break;
    default:
        break;
    }
    return (c.throughLink ? QStringLiteral("leads to ") : QStringLiteral("is ")) + KindText(c.mode) +
           QStringLiteral(", not a regular file");
}

DocumentRead ReadDocument(const QString& path, qint64 maxBytes) {
    DocumentRead r;
    const FileCheck c = CheckFile(path);
    if (c.kind == FileKind::Absent) {
        // CheckFile leaves error at 0 for Absent, so the text is made from ENOENT here.
        r.error = ErrnoText(ENOENT);
        return r;
    }
    if (c.kind != FileKind::Regular) {
        r.error = QStringLiteral("it ") + NotRegularReason(path);
        return r;
    }
    // Without O_NONBLOCK, opening a named pipe put there since the check would wait for a writer;
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        r.error = ErrnoText(errno);
        return r;
    }
    struct stat st {};
    // fstat looks at what was opened, so a later change of the path cannot alter the answer.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        r.error = QStringLiteral("it is ") + KindText(st.st_mode) + QStringLiteral(", not a regular file");
    } else {
        // A regular file never blocks; reading it the ordinary way from here.
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
        r = ReadAll(fd, maxBytes);
    }
    ::close(fd);
    return r;
}

// No check of the kind here: standard input may be a pipe or a terminal, and the read waits until
// its end.
DocumentRead ReadStandardInput(qint64 maxBytes) {
    return ReadAll(STDIN_FILENO, maxBytes);
}

} // namespace tk86
