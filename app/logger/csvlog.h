// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's CSV text: one row per cycle, `time,CH1,CH2,CH3,CH4,device_temp`, with an optional
// last column `limits`; a log of several stations has a row per station per cycle and a `station`
// column after the time. Pure C++, no Qt. The file itself is csvfile.h's.
#include "platform/localzone.h"

#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace tk86::logger {

inline constexpr std::size_t ValueCount = 5; // CH1 to CH4, then the internal temperature

struct LogRow {
    std::chrono::system_clock::time_point time;
    // Tenths of a degree; empty for a sensor fault or a missed reply.
    std::array<std::optional<int>, ValueCount> tenths;
    // The station read; 0 for the window's station address as typed (a log of one station).
    int station = 0;
};

// "time,CH1,CH2,CH3,CH4,device_temp\n"
std::string CsvHeader();
using tk86::IsoLocalTime;
// A value cell, or a limit as the settings and the limits dialog hold it, back to tenths: "25.3"
// 253, "25" and "25.0" 250, "-0.5" -5; anything else ("错误", a blank) is empty.
std::optional<int> ParseTenths(std::string_view text);
// One row, line end included.
std::string CsvLine(const LogRow& row);

// The optional last column, `limits`: which channels were outside their limits (limits.h). A new or
// empty file opened with it gets it in its header; an existing file whose header ends in it keeps
// getting it. Every other file is written as before.
std::string CsvHeaderWithLimits();
std::string CsvLineWithLimits(const LogRow& row, std::string_view limits);

// The columns of a file: the `station` column after the time, the `limits` column at the end.
struct CsvColumns {
    bool station = false;
    bool limits = false;
    bool operator==(const CsvColumns&) const = default;
};
// The header of those columns, line end included.
std::string CsvHeader(CsvColumns columns);
// One row in those columns; the limits cell only when the columns have it.
std::string CsvLine(const LogRow& row, CsvColumns columns, std::string_view limits);

} // namespace tk86::logger
