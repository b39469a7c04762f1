// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/pacer.h"

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <poll.h>
#include <unistd.h>

namespace tk86::sim {

std::int64_t NowMicros() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

void SleepUntilMicros(std::int64_t when) {
    timespec ts{};
    ts.tv_sec = static_cast<time_t>(when / 1000000);
    ts.tv_nsec = static_cast<long>((when % 1000000) * 1000);
    // A signal cuts the sleep short; the caller looks at its stop flag.
    clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr);
}

WriteResult WritePaced(int fd, const ByteArray& bytes, const PaceRules& rules,
                       const volatile std::sig_atomic_t& stop, int stallMs) {
    std::int64_t start = NowMicros();
    std::size_t sent = 0;
    bool paused = false;
    while (sent < bytes.size()) {
        if (stop) return WriteResult::Stopped;
        if (!paused && rules.pauseAfter > 0 && sent == rules.pauseAfter) {
            paused = true;
            SleepUntilMicros(NowMicros() + rules.pauseMs * 1000LL);
            start = NowMicros() - static_cast<std::int64_t>(sent * rules.characterMicros);
            continue;
        }
        // Everything whose time has come goes in one write; the next byte waits for its slot.
        std::size_t due = bytes.size();
        if (rules.characterMicros > 0) {
            // At fast rates bytes due within the next MinSlotMicros go together: a wake-up for
            // every 87 us character at 115200 bit/s costs more CPU than the line is worth.
            const double lookahead = std::max(0.0, MinSlotMicros - rules.characterMicros);
            const auto elapsed = static_cast<double>(NowMicros() - start) + lookahead;
            due = static_cast<std::size_t>(elapsed / rules.characterMicros) + 1;
            due = std::min(due, bytes.size());
        }
        if (!paused && rules.pauseAfter > 0) due = std::min(due, rules.pauseAfter);
        if (due <= sent) {
            SleepUntilMicros(start + static_cast<std::int64_t>(sent * rules.characterMicros));
            continue;
        }
        const ssize_t n = ::write(fd, bytes.data() + sent, due - sent);
        if (n > 0) {
            sent += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && errno != EAGAIN) return WriteResult::Failed;
        pollfd p{fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, stallMs);
        if (r == 0) return WriteResult::Stalled;
        if (r < 0 && errno != EINTR) return WriteResult::Failed;
    }
    return WriteResult::Done;
}

} // namespace tk86::sim
