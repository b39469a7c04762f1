// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Rate and stop bits of a terminal, read and set through the kernel's termios2 interface so that
// any rate (43000 and 56000 included) is seen exactly. On a pseudo-terminal the controlling end
// reports what the device end has been set to.
#include "sim/line.h"

#include <optional>

namespace tk86::sim {

std::optional<TerminalLine> ReadTerminalLine(int fd);
bool SetTerminalLine(int fd, const TerminalLine& line);

} // namespace tk86::sim
