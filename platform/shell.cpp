// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

namespace tk86 {

namespace {
ShellHook& hook() {
    static ShellHook h;
    return h;
}
} // namespace

void SetShellHook(ShellHook h) {
    hook() = std::move(h);
}

void ShellOpenFile(const QString& file, const QString& directory, [[maybe_unused]] int showMode) {
    if (hook()) {
        hook()(file, directory, showMode);
        return;
    }
    // The desktop decides how the opened program is shown; its result is not examined.
    QDesktopServices::openUrl(QUrl::fromUserInput(file, directory));
}

} // namespace tk86
