// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/limits.h"

namespace tk86::logger {

// Compares readings with their channels' limits and words the result for the CSV. Check judges one
// value against strict bounds, and LimitMarks joins its findings over the four channels.
Side Check(const Limit& limit, std::optional<int> tenths) {
    if (!tenths) return Side::Inside;
    if (limit.low && *tenths < *limit.low) return Side::Low;
    if (limit.high && *tenths > *limit.high) return Side::High;
    return Side::Inside;
}

bool AnySet(const Limits& limits) {
    for (const Limit& l : limits)
        if (l.Set()) return true;
    return false;
}

std::string LimitMarks(const Limits& limits, const std::array<std::optional<int>, ValueCount>& tenths) {
    std::string marks;
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        // Only the first LimitChannels entries are looked at; the fifth, the internal temperature,
        // has no limits.
        const Side side = Check(limits[c], tenths[c]);
        if (side == Side::Inside) continue;
        if (!marks.empty()) marks += ';';
        marks += "CH" + std::to_string(c + 1) + (side == Side::Low ? " low" : " high");
    }
    return marks;
}

} // namespace tk86::logger
