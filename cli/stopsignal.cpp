// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/stopsignal.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace tk86::cli {
namespace {

volatile std::sig_atomic_t stopSignal = 0;
int wakePipe[2] = {-1, -1};

void OnStopSignal(int sig) {
    stopSignal = sig;
    const char b = 1;
    [[maybe_unused]] const auto n = ::write(wakePipe[1], &b, 1);
}

} // namespace

void InstallStopSignals() {
    if (wakePipe[0] >= 0) return;
    if (::pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) return;
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;
    sigemptyset(&sa.sa_mask);
    // No SA_RESTART: a wait that the signal interrupts returns at once.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        ::sigaction(sig, &sa, nullptr);
}

bool StopRequested() {
    return stopSignal != 0;
}

int StopSignal() {
    return stopSignal;
}

int StopFd() {
    return wakePipe[0];
}

bool SleepUntil(std::chrono::steady_clock::time_point until) {
    using namespace std::chrono;
    while (!StopRequested()) {
        const auto left = duration_cast<nanoseconds>(until - steady_clock::now()).count();
        if (left <= 0) return true;
        // To the microsecond: a quiet line at a fast rate is a fraction of a millisecond.
        const timespec t{static_cast<time_t>(left / 1000000000), static_cast<long>(left % 1000000000)};
        pollfd p{StopFd(), POLLIN, 0};
        ::ppoll(&p, StopFd() >= 0 ? 1 : 0, &t, nullptr);
    }
    return false;
}

} // namespace tk86::cli
