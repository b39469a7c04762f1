// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Writes bytes onto the line no faster than the line rate would carry them.
#include "codec/bytearray.h"

#include <csignal>
#include <cstdint>

namespace tk86::sim {

struct PaceRules {
    double characterMicros = 0; // 0: as fast as the terminal takes them
    std::size_t pauseAfter = 0; // pause once after this many bytes (0: no pause)
    int pauseMs = 0;
};

// The shortest time the pacer sleeps between writes; slower characters each get their own write.
inline constexpr double MinSlotMicros = 250;

enum class WriteResult { Done, Stopped, Stalled, Failed };

// Monotonic microseconds.
std::int64_t NowMicros();
void SleepUntilMicros(std::int64_t when);

// fd is non-blocking. Gives up (Stalled) when the far side takes nothing for stallMs.
WriteResult WritePaced(int fd, const ByteArray& bytes, const PaceRules& rules,
                       const volatile std::sig_atomic_t& stop, int stallMs = 2000);

} // namespace tk86::sim
