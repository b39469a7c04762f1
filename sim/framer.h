// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Splits the bytes heard on the line into frames by the quiet gap after each one, as a Modbus-RTU
// slave does (3.5 character times, but never less than half a millisecond: a pseudo-terminal
// delivers a whole write at once, and a writer that splits a frame still gets that much slack).
#include "codec/bytearray.h"

#include <cstdint>

namespace tk86::sim {

class Framer {
public:
    // A frame longer than any request is line garbage and is dropped.
    static constexpr std::size_t MaxFrame = 256;
    static constexpr std::int64_t MinGapMicros = 500;

    // The quiet time that ends a frame at a character time of characterMicros.
    static std::int64_t GapMicros(double characterMicros);
    // Time between hearing the end of a request and the first reply byte: the module keeps the line
    // quiet for one frame gap before it answers.
    static std::int64_t TurnaroundMicros(double characterMicros) { return GapMicros(characterMicros); }

    void SetCharacterMicros(double micros);
    void Add(const std::uint8_t* data, std::size_t n, std::int64_t nowMicros);
    bool Collecting() const { return !buf_.empty() || overflow_; }
    // When the frame being collected ends if nothing more arrives.
    std::int64_t DueMicros() const { return last_ + gap_; }
    // The completed frame once its gap has passed; empty while collecting or after garbage.
    bool Take(std::int64_t nowMicros, ByteArray& frame);

private:
    ByteArray buf_;
    bool overflow_ = false;
    std::int64_t last_ = 0;
    std::int64_t gap_ = MinGapMicros;
};

} // namespace tk86::sim
