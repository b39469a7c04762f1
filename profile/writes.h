// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The writes that put settings into a module, and the request frames that carry them.
#include "codec/bytearray.h"
#include "profile/profile.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tk86::profile {

// One request: a single register (function 06) or consecutive registers (function 10h).
struct Write {
    std::uint16_t reg = 0;
    std::vector<std::uint16_t> values;
    std::string what; // "types", "offsets", "baud", ...
};

// The four types and the four offsets each in one 10h write, then the line settings and last the
// address (if the settings carry one): the module keeps answering on its old address and line until it
// restarts, so the read-back still reaches it.
std::vector<Write> PlanWrites(const Settings& s);

// The bytes on the wire, trailer included: 06 for one value, 10h for several.
ByteArray RequestFrame(std::uint8_t station, const Write& w);
// A read of count registers from reg, trailer included.
ByteArray ReadFrame(std::uint8_t station, std::uint16_t reg, std::uint16_t count);

} // namespace tk86::profile
