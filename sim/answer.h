// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the module makes of one request, whichever way it came: the request's PDU (function code first,
// without station address or trailer, or MBAP header) applied to the register bank, and what the reply
// must carry. libmodbus builds the reply frame from it.
#include "sim/model.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk86::sim {

struct RequestOutcome {
    std::uint8_t exception = Exception::None;
    // For a read: the registers the reply reads, from `first` on.
    bool read = false;
    std::uint16_t first = 0;
    std::vector<std::uint16_t> values;
};

RequestOutcome ApplyRequest(RegisterModel& model, const std::uint8_t* pdu, std::size_t size,
                            std::int64_t nowMs);

} // namespace tk86::sim
