// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Each channel's limits: a low and a high value in tenths, either one unset. A value below the low
// or above the high limit is outside; one equal to a limit is inside. Pure C++.
#include "app/logger/csvlog.h"

#include <array>
#include <optional>
#include <string>

namespace tk86::logger {

inline constexpr std::size_t LimitChannels = 4; // CH1 to CH4

struct Limit {
    std::optional<int> low, high;
    bool Set() const { return low || high; }
    bool operator==(const Limit&) const = default;
};
using Limits = std::array<Limit, LimitChannels>;

enum class Side { Inside, Low, High };

// Where a value lies; a missing value is inside (nothing to tell).
Side Check(const Limit& limit, std::optional<int> tenths);

bool AnySet(const Limits& limits);

// The CSV's limits cell for a row: each channel outside, "CH1 high;CH3 low"; empty when none is.
std::string LimitMarks(const Limits& limits, const std::array<std::optional<int>, ValueCount>& tenths);

} // namespace tk86::logger
