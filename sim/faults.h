// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Faults the simulated module can be told to show, so the tool can be tried on a line that lies.
#include <array>
#include <cstdint>
#include <optional>
#include <random>
#include <string_view>
#include <vector>

namespace tk86::sim {

enum class Fault : unsigned {
    Exception = 1u << 0,  // every request answered with exception 02
    BadCrc = 1u << 1,     // a trailer bit flipped in every reply
    Noise = 1u << 2,      // random bytes between replies
    Flood = 1u << 3,      // one mebibyte of noise in place of the first reply
    Slow = 1u << 4,       // a pause in the middle of each reply
    Vanish = 1u << 5,     // the device end closes after the first reply
    Mute = 1u << 6,       // requests are heard and applied, never answered
    Forget = 1u << 7,     // writes are answered as done, and nothing is kept
    Late = 1u << 8,       // every reply comes LateReplyMs after its request
    Trailing = 1u << 9,   // every reply is followed by two more bytes
    Truncated = 1u << 10, // only the first half of every reply is sent
};

struct FaultInfo {
    Fault fault;
    std::string_view name;
    std::string_view help;
};

inline constexpr std::array<FaultInfo, 11> FaultTable = {{
    {Fault::Exception, "exception", "answer every request with exception 02 (or --exception-code)"},
    {Fault::BadCrc, "badcrc", "flip a bit of the CRC trailer of every reply"},
    {Fault::Noise, "noise", "send bursts of random bytes between replies"},
    {Fault::Flood, "flood", "send one mebibyte of noise instead of the first reply"},
    {Fault::Slow, "slow", "pause 250 ms in the middle of each reply"},
    {Fault::Vanish, "vanish", "close the device end after the first reply"},
    {Fault::Mute, "mute", "hear every request, never answer"},
    {Fault::Forget, "forget", "answer every write as done, keep nothing of it"},
    {Fault::Late, "late", "answer 300 ms after each request"},
    {Fault::Trailing, "trailing", "send two more bytes after each reply"},
    {Fault::Truncated, "truncated", "send only the first half of each reply"},
}};

inline constexpr std::size_t FloodBytes = 1u << 20;
inline constexpr int SlowPauseMs = 250;
inline constexpr int LateReplyMs = 300;
// What the trailing fault sends after a reply.
inline constexpr std::array<std::uint8_t, 2> TrailingBytes = {0x55, 0xAA};
// Noise bursts: a few bytes at a random moment of a quiet line, seconds apart, so that a tool which
// drops the replies they spoil still gets most replies through.
inline constexpr int NoiseMinBytes = 1;
inline constexpr int NoiseMaxBytes = 8;
inline constexpr int NoiseMinGapMs = 1000;
inline constexpr int NoiseMaxGapMs = 2500;

std::optional<Fault> FaultByName(std::string_view name);

class FaultSet {
public:
    void Add(Fault f) { bits_ |= static_cast<unsigned>(f); }
    bool Has(Fault f) const { return (bits_ & static_cast<unsigned>(f)) != 0; }
    bool Empty() const { return bits_ == 0; }

private:
    unsigned bits_ = 0;
};

// Flips the lowest bit of the last byte: the reply's trailer no longer matches its bytes.
void CorruptTrailer(std::vector<std::uint8_t>& reply);
// Where the slow fault pauses: after the first half of the reply (at least one byte each side).
std::size_t SlowSplitPoint(std::size_t replySize);
std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t count);

} // namespace tk86::sim
