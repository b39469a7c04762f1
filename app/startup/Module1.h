// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Start-up: the program's entry procedure and the flag that the splash's countdown follows.
namespace Module1 {

// True from Main until the splash opens the main window.
inline bool IsStartup = false;

// Sets IsStartup and shows the splash; returns at once.
void Main();

} // namespace Module1
