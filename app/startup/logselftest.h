// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only logging run of the real program: with TK86_SELFTEST_LOG=<file> in the environment, once
// the main window has loaded, it opens COM1 with the window's restored line settings, types 1 into
// the station address, opens the data logger and starts logging into <file> every second, then
// prints "tk86 self-test: logging" (or "... not logging") to standard output and keeps running.
// The end-to-end test kills it mid-run to check that the file holds whole rows only. Without the
// variable it does nothing.
namespace tk86 {

void ArmLogSelfTest();

} // namespace tk86
