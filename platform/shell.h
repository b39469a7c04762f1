// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opens a file or web address with the desktop's default action, without activating it where possible.
#include <QString>
#include <functional>

namespace tk86 {

void ShellOpenFile(const QString& file, const QString& directory, int showMode);

using ShellHook = std::function<void(const QString& file, const QString& directory, int showMode)>;
// Tests see the call instead of a browser; an empty hook goes back to the desktop.
void SetShellHook(ShellHook hook);

} // namespace tk86
