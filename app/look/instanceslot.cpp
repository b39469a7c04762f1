// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/instanceslot.h"

#include "platform/settings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace tk86 {

namespace {

constexpr int Slots = 16;

} // namespace

// Each slot is a file locked with flock() on a descriptor kept open: the system lets go of it when
// the process ends, however it ends, so no lock is ever left behind.
int TakeInstanceSlot(const QString& folder) {
#ifdef Q_OS_UNIX
    if (!QDir().mkpath(folder)) return 0;
    for (int slot = 0; slot < Slots; ++slot) {
        const QByteArray path =
            QFile::encodeName(QDir(folder).filePath(QStringLiteral("window-%1.lock").arg(slot)));
        const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) return 0;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return slot; // held until the process ends
        ::close(fd);
    }
#else
    Q_UNUSED(folder);
#endif
    return 0;
}

int InstanceSlot() {
    static const int slot =
        TakeInstanceSlot(QFileInfo(SettingsFilePath(ExecutableBaseName())).absolutePath());
    return slot;
}

} // namespace tk86
