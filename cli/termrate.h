// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Any rate on a serial device, also those termios has no constant for (56000): the kernel's termios2
// with BOTHER. Kept apart from <termios.h>, whose definitions clash with the kernel's.
namespace tk86::cli {

bool SetTerminalRate(int fd, int rate);

} // namespace tk86::cli
