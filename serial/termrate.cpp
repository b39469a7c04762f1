// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/termrate.h"

#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace tk86 {
namespace {

struct StandardRate {
    int rate;
    unsigned code;
};
// The rates with a termios code of their own.
constexpr StandardRate StandardRates[] = {
    {50, B50},           {75, B75},           {110, B110},         {134, B134},         {150, B150},
    {200, B200},         {300, B300},         {600, B600},         {1200, B1200},       {1800, B1800},
    {2400, B2400},       {4800, B4800},       {9600, B9600},       {19200, B19200},     {38400, B38400},
    {57600, B57600},     {115200, B115200},   {230400, B230400},   {460800, B460800},   {500000, B500000},
    {576000, B576000},   {921600, B921600},   {1000000, B1000000}, {1152000, B1152000}, {1500000, B1500000},
    {2000000, B2000000}, {2500000, B2500000}, {3000000, B3000000}, {3500000, B3500000}, {4000000, B4000000},
};

} // namespace

bool SetTerminalRate(int fd, int rate) {
    if (rate <= 0) return false;
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return false;
    t.c_cflag &= ~(CBAUD | (CBAUD << IBSHIFT));
    unsigned code = BOTHER;
    for (const StandardRate& s : StandardRates)
        if (s.rate == rate) code = s.code;
    if (code == BOTHER) {
        // By number, input and output alike.
        t.c_cflag |= BOTHER | (BOTHER << IBSHIFT);
        t.c_ispeed = static_cast<speed_t>(rate);
        t.c_ospeed = static_cast<speed_t>(rate);
    } else {
        // The code; an input code of 0 means "as the output", as cfsetispeed and cfsetospeed leave it.
        t.c_cflag |= code;
    }
    return ioctl(fd, TCSETS2, &t) == 0;
}

std::optional<int> TerminalRate(int fd) {
    struct termios2 t {};
    if (ioctl(fd, TCGETS2, &t) != 0) return std::nullopt;
    return static_cast<int>(t.c_ospeed);
}

} // namespace tk86
