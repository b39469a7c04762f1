// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/intlist.h"

#include <charconv>

namespace tk86 {

// Each piece between commas must be consumed to its end by from_chars, which skips no spaces and
// takes no plus sign: "300, 600", "+300", "300," and the empty text all fail.
std::optional<std::vector<std::int32_t>> initArr_Long(std::string_view sArr) {
    std::vector<std::int32_t> out;
    for (;;) {
        const auto at = sArr.find(',');
        const std::string_view piece = sArr.substr(0, at);
        std::int32_t value = 0;
        const auto* end = piece.data() + piece.size();
        const auto [ptr, ec] = std::from_chars(piece.data(), end, value);
        if (piece.empty() || ec != std::errc() || ptr != end) return std::nullopt;
        out.push_back(value);
        if (at == std::string_view::npos) return out;
        sArr.remove_prefix(at + 1);
    }
}

} // namespace tk86
