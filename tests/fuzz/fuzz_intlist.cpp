// SPDX-License-Identifier: GPL-3.0-or-later
// The comma-separated integer list parser on any text, against a reading of the list worked out
// here on its own: pieces between commas, each an optional minus sign and one or more ASCII digits
// whose value fits 32 bits signed; one bad piece (an empty one included) makes the whole list an
// error. Parsed lists also come back the same when written out again with commas.
#include "codec/intlist.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

std::optional<std::int32_t> Piece(std::string_view p) {
    const bool negative = !p.empty() && p.front() == '-';
    if (negative) p.remove_prefix(1);
    if (p.empty()) return std::nullopt;
    std::int64_t v = 0;
    for (char c : p) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
        if (v > 2147483648LL) return std::nullopt;
    }
    if (negative) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return std::nullopt;
    return static_cast<std::int32_t>(v);
}

std::optional<std::vector<std::int32_t>> List(std::string_view text) {
    std::vector<std::int32_t> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = text.find(',', start);
        const auto v = Piece(
            text.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (!v) return std::nullopt;
        out.push_back(*v);
        if (comma == std::string_view::npos) return out;
        start = comma + 1;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto list = tk86::initArr_Long(text);
    Check(list == List(text));
    if (list) {
        std::string joined;
        for (std::size_t i = 0; i < list->size(); ++i)
            joined += (i ? "," : "") + std::to_string((*list)[i]);
        Check(tk86::initArr_Long(joined) == list);
    }
    return 0;
}
