// SPDX-License-Identifier: GPL-3.0-or-later
// Kept apart from <termios.h>: the kernel's termios2 definitions clash with the C library's.
#include "sim/termline.h"

#include "serial/termrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tk86::sim {

std::optional<TerminalLine> ReadTerminalLine(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    return TerminalLine{static_cast<int>(t.c_ospeed), (t.c_cflag & CSTOPB) != 0};
}

bool SetTerminalLine(int fd, const TerminalLine& line) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~CSTOPB;
    if (line.twoStopBits) t.c_cflag |= CSTOPB;
    return ioctl(fd, TCSETS2, &t) == 0 && SetTerminalRate(fd, line.rate);
}

} // namespace tk86::sim
