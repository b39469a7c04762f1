// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one rate setter for a serial device, shared by tk86-cli and tk86-sim (neither links the
// window's serial layer). A rate that termios has a code for is set with that code, as QSerialPort
// sets it, so that every tool reading the line's settings (stty, socat, a simulator) sees it; only
// the others (43000, 56000) are set by number through the kernel's termios2 (BOTHER). Kept apart
// from <termios.h>, whose definitions clash with the kernel's.
#include <optional>

namespace tk86 {

// Input and output at `rate` bit/s; false when the device refuses it.
bool SetTerminalRate(int fd, int rate);
// The output rate in bit/s as the kernel keeps it (set by code or by number).
std::optional<int> TerminalRate(int fd);

} // namespace tk86
