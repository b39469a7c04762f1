// SPDX-License-Identifier: GPL-3.0-or-later
// The station list parser on any text, against a reading worked out here on its own: items between
// commas, blanks (space, tab) trimmed around each and around a dash; an item is a number or two
// joined by one dash, numbers of ASCII digits from 1 to 255, a range upward, no station twice, at
// most 16 stations (the limit given here). A good list comes back the same when written out again.
#include "device/stationlist.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

constexpr std::size_t Limit = 16;

std::string Strip(std::string s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The value of an all-digit text, or -1; huge numbers count as 256.
long Number(const std::string& s) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos) return -1;
    const std::string digits = s.substr(std::min(s.find_first_not_of('0'), s.size()));
    if (digits.size() > 3) return 256;
    return digits.empty() ? 0 : std::stol(digits);
}

std::optional<std::vector<int>> Reading(std::string_view text) {
    std::vector<std::string> items;
    std::string cur;
    for (char c : text) {
        if (c == ',') {
            items.push_back(Strip(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    items.push_back(Strip(cur));
    std::vector<int> out;
    std::set<int> seen;
    for (const std::string& item : items) {
        const auto dash = item.find('-');
        const long a = Number(Strip(item.substr(0, dash)));
        const long b = dash == std::string::npos ? a : Number(Strip(item.substr(dash + 1)));
        if (a < 1 || b < 1 || a > 255 || b > 255 || b < a) return std::nullopt;
        for (long s = a; s <= b; ++s) {
            if (!seen.insert(static_cast<int>(s)).second || out.size() >= Limit) return std::nullopt;
            out.push_back(static_cast<int>(s));
        }
    }
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const tk86::StationList list = tk86::ParseStationList(text, Limit);
    const auto expected = Reading(text);
    Check(list.ok() == expected.has_value());
    Check(list.ok() == tk86::StationListFaultText(list).empty());
    if (!list.ok()) {
        Check(list.stations.empty());
        return 0;
    }
    Check(list.stations == *expected);
    Check(tk86::ParseStationList(tk86::StationListText(list.stations), Limit).stations == list.stations);
    return 0;
}
