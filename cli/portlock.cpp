// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/portlock.h"

#include <QFileInfo>
#include <QLockFile>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace tk86::cli {

long LockHolder(const QString& device) {
    // The folders serial tools keep their lock files in; the name is the device's path below /dev
    // with '/' as '_' ("/dev/pts/3" -> "LCK..pts_3").
    static const char* const Dirs[] = {"/var/lock", "/etc/locks", "/var/spool/locks",  "/var/spool/uucp",
                                       "/tmp",      "/var/tmp",   "/var/lock/lockdev", "/run/lock"};
    QString name = device;
    if (name.startsWith(QLatin1String("/dev/"))) name = name.mid(5);
    name.replace('/', '_');
    for (const char* dir : Dirs) {
        const QString path = QString::fromLatin1(dir) + QStringLiteral("/LCK..") + name;
        if (!QFileInfo::exists(path)) continue;
        QLockFile lock(path);
        qint64 pid = 0;
        QString host, app;
        if (!lock.getLockInfo(&pid, &host, &app) || pid <= 0 || pid == getpid()) continue;
        if (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM) return static_cast<long>(pid);
    }
    return 0;
}

} // namespace tk86::cli
