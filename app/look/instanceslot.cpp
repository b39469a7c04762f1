// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/instanceslot.h"

#include "platform/settings.h"

#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <memory>
#include <vector>

namespace tk86 {

namespace {

constexpr int Slots = 16;

std::vector<std::unique_ptr<QLockFile>>& Held() {
    static std::vector<std::unique_ptr<QLockFile>> held;
    return held;
}

} // namespace

int TakeInstanceSlot(const QString& folder) {
    if (!QDir().mkpath(folder)) return 0;
    for (int slot = 0; slot < Slots; ++slot) {
        auto lock =
            std::make_unique<QLockFile>(QDir(folder).filePath(QStringLiteral("window-%1.lock").arg(slot)));
        lock->setStaleLockTime(0); // held for as long as its process lives, however long that is
        if (!lock->tryLock(0)) continue;
        Held().push_back(std::move(lock));
        return slot;
    }
    return 0;
}

int InstanceSlot() {
    static const int slot =
        TakeInstanceSlot(QFileInfo(SettingsFilePath(ExecutableBaseName())).absolutePath());
    return slot;
}

} // namespace tk86
