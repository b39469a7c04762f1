// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A list of stations as a person writes it, "1,2,5-8": stations and upward ranges, separated by
// commas, blanks allowed around each. The one reading of such a list, for every front end that
// takes several stations. The stations keep the order written; a station given twice (as 3 in
// "1-5,3") is refused, since a list that names one twice was most likely meant otherwise. So a
// list holds each of the 255 stations at most once; a caller may set a lower limit.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tk86 {

enum class StationListFault {
    None,
    Empty,      // nothing but blanks
    EmptyItem,  // "1,,2", "1,", ",1"
    NotStation, // an item that is neither a number nor a range of two: "x", "-3", "1-2-3", "0x10"
    Broadcast,  // 0: the broadcast address, no station
    Beyond,     // a number beyond 1 to 255
    Downward,   // a range whose end is below its start: "8-5"
    Twice,      // a station given twice, in any two items
    TooMany,    // more stations than the caller's limit
};

struct StationList {
    std::vector<int> stations; // in the order written; empty when fault is set
    StationListFault fault = StationListFault::None;
    std::string item;      // the item at fault, as written (blanks trimmed)
    int station = 0;       // Twice: the station
    std::size_t limit = 0; // TooMany: the limit
    bool ok() const { return fault == StationListFault::None; }
};

// Every station once: the limit when none is given.
inline constexpr std::size_t AllStations = 255;

StationList ParseStationList(std::string_view text, std::size_t limit = AllStations);

// What is wrong, in English, without the list itself: "station 3 is given twice", "'x' is no
// station (1 to 255) nor range (5-8)". Empty for a good list.
std::string StationListFaultText(const StationList& list);

// The list written back, ascending runs of two or more as ranges: {1,2,3,7,5} -> "1-3,7,5".
// ParseStationList gives the same list back.
std::string StationListText(const std::vector<int>& stations);

} // namespace tk86
