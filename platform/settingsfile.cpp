// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settingsfile.h"

#include "platform/regularfile.h"

#include <QFileInfo>
#include <QSet>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86 {

namespace {

QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace

QString SettingsFileRefusal(const QString& path) {
    const QString why = NotRegularReason(path);
    return why.isEmpty() ? QString() : path + QLatin1Char(' ') + why;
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
