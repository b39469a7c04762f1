// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim: a simulated TK86 module on a pseudo-terminal.
#include "sim/link.h"
#include "sim/modbusslave.h"
#include "sim/model.h"
#include "sim/moduleline.h"
#include "sim/modulestarts.h"
#include "sim/netserver.h"
#include "sim/options.h"
#include "sim/pty.h"
#include "sim/server.h"

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <unistd.h>

namespace {

// Parses the options, then serves the simulated module over the network or on a pseudo-terminal
// until Run returns. A stop signal sets stopRequested and writes a byte to wakePipe; the server
// gets the flag and the pipe's read end. The address or device path is printed only once it is
// ready for use.
volatile std::sig_atomic_t stopRequested = 0;
int wakePipe[2] = {-1, -1};

// Runs in signal context, so it keeps to a flag and write, which is async-signal-safe. The flag is
// set first, so that whoever the byte wakes finds it set.
void OnStopSignal(int) {
    stopRequested = 1;
    const char b = 1;
    [[maybe_unused]] const auto r = ::write(wakePipe[1], &b, 1);
}

bool InstallSignals() {
    // Non-blocking, so a full pipe can't hang the handler; a byte lost that way does no harm,
    // since the pipe is readable already.
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return false;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    // A write to a closed pipe or socket then fails with EPIPE instead of ending the process.
    std::signal(SIGPIPE, SIG_IGN);
    return true;
}

} // namespace

int main(int argc, char** argv) {
    using namespace tk86::sim;
    const ParseResult parsed = ParseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.outcome == ParseResult::Outcome::Help) {
        std::fputs(UsageText().c_str(), stdout);
        return 0;
    }
    if (parsed.outcome == ParseResult::Outcome::Error) {
        std::fprintf(stderr, "tk86-sim: %s\nTry 'tk86-sim --help' for the options.\n", parsed.error.c_str());
        return BadUsageExit;
    }
    const Options& o = parsed.options;
    if (!InstallSignals()) {
        std::perror("tk86-sim: pipe");
        return 1;
    }

    // Only the network branch serves this model; the terminal branch builds its modules from
    // ModuleStarts.
    ModelStart start;
    start.address = o.address;
    start.line = o.line;
    start.broken = o.broken;
    start.restartCode = o.restartCode;
    start.randomId = static_cast<std::uint16_t>(std::random_device{}());
    RegisterModel model(start);

    std::string error;
    if (o.transport != Transport::Terminal) {
        NetServer net(o, model, stopRequested, wakePipe[0]);
        if (!net.Listen(error)) {
            std::fprintf(stderr, "tk86-sim: %s\n", error.c_str());
            return 1;
        }
        std::printf("%s\n", net.Address().c_str());
        // Into a pipe stdout is fully buffered, so without the flush a waiting reader would see no
        // address while Run is going.
        std::fflush(stdout);
        net.Run();
        return 0;
    }

    PseudoTerminal pty;
    if (!pty.Open(o.line, error)) {
        std::fprintf(stderr, "tk86-sim: %s\n", error.c_str());
        return 1;
    }
    // Declared after pty, so it is destroyed first and the symlink goes before the terminal it
    // points to.
    DeviceLink link;
    if (!o.link.empty() && !link.Make(o.link, pty.DevicePath(), error)) {
        std::fprintf(stderr, "tk86-sim: %s\n", error.c_str());
        return BadUsageExit;
    }
    std::random_device random;
    ModuleLine modules;
    if (!modules.Init(ModuleStarts(o, [&random] { return static_cast<std::uint16_t>(random()); }), error)) {
        std::fprintf(stderr, "tk86-sim: %s\n", error.c_str());
        return 1;
    }

    // Whoever started us waits for this line.
    std::printf("%s\n", pty.DevicePath().c_str());
    std::fflush(stdout);

    Server server(o, pty, modules, stopRequested, wakePipe[0]);
    // The destructor's later Remove then finds an empty path and does nothing.
    server.OnVanish([&link] { link.Remove(); });
    server.Run();
    return 0;
}
