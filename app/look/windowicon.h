// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's icon for its windows, at the sizes the resources hold (assets/).
#include <QIcon>

namespace tk86 {

// Each size is decoded when a window system asks for it and not kept afterwards: a platform that
// shows no window icons never decodes one, and the 256 pixel picture (a quarter of a megabyte) is
// not held for the program's whole run.
QIcon WindowIcon();

} // namespace tk86
