// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Comma-separated decimal integers, as in the auto-search rate list "300,600,...".
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tk86 {

// One element per piece; a piece that is not a whole decimal 32-bit number is an error (std::nullopt).
std::optional<std::vector<std::int32_t>> initArr_Long(std::string_view sArr);

} // namespace tk86
