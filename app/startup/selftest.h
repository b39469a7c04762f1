#pragma once
// Test-only read-back for an installed program: with TK86_SELFTEST_READ=1 in the environment, once
// the main window has loaded, it opens COM1 with the window's restored line settings, clicks
// Command8, prints CH1's text to standard output and quits (exit code 0; 1 with a message on
// standard error when no reading arrives within 10 s). Without the variable it does nothing.
// The package test drives the installed tk86 against tk86-sim with it.
namespace tk86 {

void ArmSelfTest();

} // namespace tk86
