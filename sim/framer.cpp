// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/framer.h"

#include <algorithm>

namespace tk86::sim {

// Gathers bytes into one frame and releases it after a quiet gap: Add restarts the wait, Take
// tests it and resets the buffer. A character time of 1000 microseconds gives a gap of 3500.
std::int64_t Framer::GapMicros(double characterMicros) {
    return std::max<std::int64_t>(MinGapMicros, static_cast<std::int64_t>(characterMicros * 3.5));
}

void Framer::SetCharacterMicros(double micros) {
    gap_ = GapMicros(micros);
}

void Framer::Add(const std::uint8_t* data, std::size_t n, std::int64_t nowMicros) {
    last_ = nowMicros;
    // last_ has already moved on, so garbage also ends only at a real gap.
    if (overflow_) return;
    buf_.insert(buf_.end(), data, data + n);
    if (buf_.size() > MaxFrame) {
        buf_.clear();
        overflow_ = true;
    }
}

bool Framer::Take(std::int64_t nowMicros, ByteArray& frame) {
    if (!Collecting() || nowMicros < DueMicros()) return false;
    const bool good = !overflow_;
    frame.swap(buf_);
    buf_.clear();
    overflow_ = false;
    return good;
}

} // namespace tk86::sim
