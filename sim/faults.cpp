// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/faults.h"

namespace tk86::sim {

// Finds a fault by its exact, case-sensitive name and supplies the damaged or random bytes; the
// caller owns the generator, so its state decides the noise.
std::optional<Fault> FaultByName(std::string_view name) {
    for (const FaultInfo& info : FaultTable)
        if (info.name == name) return info.fault;
    return std::nullopt;
}

void CorruptTrailer(std::vector<std::uint8_t>& reply) {
    if (!reply.empty()) reply.back() ^= 0x01;
}

std::size_t SlowSplitPoint(std::size_t replySize) {
    // 7 bytes split into 3 and 4; a single byte can't be split.
    return replySize < 2 ? replySize : replySize / 2;
}

std::vector<std::uint8_t> RandomBytes(std::mt19937& rng, std::size_t count) {
    std::vector<std::uint8_t> out(count);
    std::uniform_int_distribution<int> byte(0, 255);
    for (auto& b : out)
        b = static_cast<std::uint8_t>(byte(rng));
    return out;
}

} // namespace tk86::sim
