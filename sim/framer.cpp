#include "sim/framer.h"

#include <algorithm>

namespace tk86::sim {

void Framer::SetCharacterMicros(double micros) {
    gap_ = std::max<std::int64_t>(MinGapMicros, static_cast<std::int64_t>(micros * 3.5));
}

void Framer::Add(const std::uint8_t* data, std::size_t n, std::int64_t nowMicros) {
    last_ = nowMicros;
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
