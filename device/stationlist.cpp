// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/stationlist.h"

#include "device/stations.h"

#include <algorithm>
#include <bitset>
#include <optional>

namespace tk86 {
namespace {

bool Blank(char c) {
    return c == ' ' || c == '\t';
}

// The result is a view into the caller's text, not a copy.
std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && Blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && Blank(s.back()))
        s.remove_suffix(1);
    return s;
}

// A number of one or more ASCII digits; past 999 it is only "too large" (kept as 1000).
std::optional<int> Digits(std::string_view s) {
    if (s.empty()) return std::nullopt;
    int v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return std::nullopt;
        // The cap keeps long input from overflowing: "12345" goes 1, 12, 123, 1000, 1000, which is
        // still above MaxStation. The loop runs on, so a later non-digit is still refused.
        v = std::min(v * 10 + (c - '0'), 1000);
    }
    return v;
}

// Starts from a fresh list, so stations gathered before the fault are dropped.
StationList Fault(StationListFault f, std::string_view item, int station = 0, std::size_t limit = 0) {
    StationList out;
    out.fault = f;
    out.item = std::string(item);
    out.station = station;
    out.limit = limit;
    return out;
}

} // namespace

StationList ParseStationList(std::string_view text, std::size_t limit) {
    // Tested ahead of the loop, where blank text would come out as EmptyItem.
    if (Trimmed(text).empty()) return Fault(StationListFault::Empty, {});
    StationList out;
    // Indexed by the station number itself, hence one more bit than MaxStation.
    std::bitset<MaxStation + 1> seen;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view item = Trimmed(text.substr(0, comma));
        if (item.empty()) return Fault(StationListFault::EmptyItem, item);
        const std::size_t dash = item.find('-');
        const auto first = Digits(Trimmed(item.substr(0, dash)));
        // A lone number is a range of one: "5" gives first and last 5. Only the first dash splits,
        // so in "1-2-3" the rest "2-3" fails in Digits, and "-3" fails on its empty start.
        const auto last = dash == std::string_view::npos ? first : Digits(Trimmed(item.substr(dash + 1)));
        if (!first || !last) return Fault(StationListFault::NotStation, item);
        // Both ends are checked before the loop below uses them as indexes into seen. "8-0" is
        // therefore reported as Broadcast, not Downward.
        for (int n : {*first, *last}) {
            if (n == 0) return Fault(StationListFault::Broadcast, item);
            if (n > MaxStation) return Fault(StationListFault::Beyond, item);
        }
        if (*last < *first) return Fault(StationListFault::Downward, item);
        for (int s = *first; s <= *last; ++s) {
            // Comes before the limit test, so a repeated station is reported as Twice even when
            // the list is full.
            if (seen[static_cast<std::size_t>(s)]) return Fault(StationListFault::Twice, item, s);
            seen[static_cast<std::size_t>(s)] = true;
            // Tested before adding, so the list never grows past limit; a limit of 0 refuses the
            // first station.
            if (out.stations.size() >= limit) return Fault(StationListFault::TooMany, item, 0, limit);
            out.stations.push_back(s);
        }
        if (comma == std::string_view::npos) return out;
        // After a trailing comma, as in "1,", this leaves empty text, and the next turn reports
        // EmptyItem.
        text.remove_prefix(comma + 1);
    }
}

std::string StationListFaultText(const StationList& list) {
    const std::string item = "'" + list.item + "'";
    switch (list.fault) {
    case StationListFault::None:
        return {};
    case StationListFault::Empty:
        return "no station given";
    case StationListFault::EmptyItem:
        return "an empty item between commas";
    case StationListFault::NotStation:
        return item + " is no station (1 to 255) nor range (5-8)";
    case StationListFault::Broadcast:
        return item + ": 0 is the broadcast address, no station";
    case StationListFault::Beyond:
        return item + " is beyond the stations 1 to 255";
    case StationListFault::Downward:
        return "the range " + item + " runs downward (write it from low to high)";
    case StationListFault::Twice:
        // Names the station, not the item, because the item may be a range of many.
        return "station " + std::to_string(list.station) + " is given twice";
    case StationListFault::TooMany:
        return "more than " + std::to_string(list.limit) + " stations";
    }
    return {};
}

std::string StationListText(const std::vector<int>& stations) {
    std::string out;
    for (std::size_t i = 0; i < stations.size();) {
        std::size_t j = i;
        // Extends j while each station is one above the last: {4,5,9} stops at 5 and gives "4-5",
        // then "9" alone.
        while (j + 1 < stations.size() && stations[j + 1] == stations[j] + 1)
            ++j;
        if (!out.empty()) out += ',';
        out += std::to_string(stations[i]);
        if (j > i) out += '-' + std::to_string(stations[j]);
        i = j + 1;
    }
    return out;
}

} // namespace tk86
