// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settingsfile.h"

#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86 {

namespace {

QString KindOf(mode_t mode) {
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

} // namespace

QString SettingsFileRefusal(const QString& path) {
    const QByteArray native = QFile::encodeName(path);
    struct stat link {};
    if (::lstat(native.constData(), &link) != 0) {
        // Nothing there: a save creates it (or says why it cannot).
        if (errno == ENOENT || errno == ENOTDIR) return {};
        return path + QStringLiteral(" cannot be checked (") + ErrnoText(errno) + QLatin1Char(')');
    }
    struct stat target {};
    if (::stat(native.constData(), &target) != 0) {
        const int error = errno;
        // A dangling link: a save would put a file in the link's place.
        if (error == ENOENT || error == ENOTDIR)
            return path + QStringLiteral(" is a symbolic link to nothing");
        return path + QStringLiteral(" cannot be followed (") + ErrnoText(error) + QLatin1Char(')');
    }
    if (S_ISREG(target.st_mode)) return {};
    return path + (S_ISLNK(link.st_mode) ? QStringLiteral(" leads to ") : QStringLiteral(" is ")) +
           KindOf(target.st_mode) + QStringLiteral(", not a regular file");
}

QString SaveFailureReason(const QString& path) {
    const QByteArray file = QFile::encodeName(path);
    struct stat st {};
    if (::stat(file.constData(), &st) == 0) {
        if (::access(file.constData(), W_OK) != 0) return path + QStringLiteral(": ") + ErrnoText(errno);
    }
    // The deepest part of the path that exists must be a folder the user may write into (the
    // folders below it are made on saving).
    QString folder = QFileInfo(path).absolutePath();
    for (;;) {
        const QByteArray native = QFile::encodeName(folder);
        if (::stat(native.constData(), &st) == 0) {
            if (!S_ISDIR(st.st_mode)) return folder + QStringLiteral(" is not a folder");
            if (::access(native.constData(), W_OK | X_OK) != 0)
                return folder + QStringLiteral(": ") + ErrnoText(errno);
            break;
        }
        const QString up = QFileInfo(folder).absolutePath();
        if (up == folder) break;
        folder = up;
    }
    return QStringLiteral("the file could not be written");
}

void ReportOnce(const QString& line) {
    // Only the user-interface thread reports.
    static QSet<QString> told;
    if (told.contains(line)) return;
    told.insert(line);
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
    std::fflush(stderr);
}

} // namespace tk86
