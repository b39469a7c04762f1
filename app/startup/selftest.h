// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test-only read-back for an installed program: with TK86_SELFTEST_READ=1 in the environment, once
// the main window has loaded, it opens COM1 with the window's restored line settings, clicks
// Command8, prints CH1's text to standard output and quits (exit code 0; 1 with a message on
// standard error when no reading arrives within 10 s). With TK86_SELFTEST_READ=stay it prints the
// reading and goes on running with the port open, as a user leaves it. Without the variable it does
// nothing. The package test drives the installed tk86 against tk86-sim with it; the memory
// benchmark measures the program that way, as a user starts it.
//
// With TK86_SELFTEST_OPEN=1 instead, once the main window has loaded, it opens COM1 the same way,
// prints "tk86 self-test: COM1 open" (or "... COM1 not open") to standard output and leaves the
// program running, for the tests of how it ends when signalled.
namespace tk86 {

void ArmSelfTest();

} // namespace tk86
