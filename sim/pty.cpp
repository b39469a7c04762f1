// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pty.h"

#include "sim/termline.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tk86::sim {

// Creates a pseudo-terminal pair, sets its device end to raw mode at the module's line settings
// and keeps both ends open until Close. A failed step in Open closes whatever was opened and
// reports the system's error text. Close may be called repeatedly, since it resets both
// descriptors to -1.
bool PseudoTerminal::Open(const LineSettings& line, std::string& error) {
    auto fail = [&](const char* what) {
        // The text is built before Close, whose own calls could change errno.
        error = std::string(what) + ": " + std::strerror(errno);
        Close();
        return false;
    };
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0) return fail("posix_openpt");
    // The device end cannot be opened until it is unlocked, so this comes before open.
    if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("unlockpt");
    char name[128] = {};
    if (ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
    path_ = name;
    device_ = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (device_ < 0) return fail("open device end");

    // No echo, no line editing, no character translation: bytes pass as they are.
    termios t{};
    if (tcgetattr(device_, &t) != 0) return fail("tcgetattr");
    cfmakeraw(&t);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    if (tcsetattr(device_, TCSANOW, &t) != 0) return fail("tcsetattr");
    if (!SetTerminalLine(device_, {BaudRateOf(line.baudIndex), line.stopIndex != 0}))
        return fail("set line rate");
    return true;
}

// A closed terminal or a failed query counts as 0, so a caller waiting for the queue to drain
// stops waiting.
int PseudoTerminal::PendingForDevice() const {
    int n = 0;
    if (device_ < 0 || ::ioctl(device_, FIONREAD, &n) != 0) return 0;
    return n;
}

void PseudoTerminal::Close() {
    if (device_ >= 0) ::close(device_);
    if (master_ >= 0) ::close(master_);
    device_ = master_ = -1;
}

} // namespace tk86::sim
