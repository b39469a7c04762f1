// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a top-level window out of the desktop's task bar and pager while it stays an ordinary
// window that can take the focus.
class QWidget;

namespace tk86 {

// Call before the window is first shown. On X11 this asks the window manager for the skip-taskbar
// and skip-pager states (a tool window alone still gets a task bar button from many of them); on
// other platforms the window type already says so, and nothing is done.
void KeepOffTaskBar(QWidget* window);

} // namespace tk86
