// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only logging run of the real program: with TK86_SELFTEST_LOG=<file> in the environment, once
// the main window has loaded, it opens COM1 with the window's restored line settings, types 1 into
// the station address, opens the data logger and starts logging into <file> every second, then
// prints "tk86 self-test: logging" (or "... not logging") to standard output and keeps running.
// The first message box to come up is printed as "tk86 self-test: message box: <its text>".
// The end-to-end tests kill it mid-run to check that the file holds whole rows only, and signal it
// while a box waits. Without the variable it does nothing.
namespace tk86 {

void ArmLogSelfTest();

} // namespace tk86
