// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/termrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tk86::cli {

// The present settings are read first so that only the rate changes. BOTHER, set for output and
// for input (shifted by IBSHIFT), makes the kernel use the two numeric speeds.
bool SetTerminalRate(int fd, int rate) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
    t.c_ispeed = static_cast<speed_t>(rate);
    t.c_ospeed = static_cast<speed_t>(rate);
    return ioctl(fd, TCSETS2, &t) == 0;
}

} // namespace tk86::cli
