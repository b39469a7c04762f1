// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program's command line: --help and --version print their text and end the process; anything
// else is left to Qt and the window, so that without these options the program starts as always.
namespace tk86 {

// Called before the QApplication exists, so both work without a display.
void HandleCommandLine(int argc, char** argv);

} // namespace tk86
