// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's CSV text: one row per cycle, `time,CH1,CH2,CH3,CH4,device_temp`. Pure C++, no Qt.
// The file itself is csvfile.h's.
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
};

// "time,CH1,CH2,CH3,CH4,device_temp\n"
std::string CsvHeader();
// ISO 8601 in local time with milliseconds and the local offset: "2026-12-31T13:05:09.042+01:00".
std::string IsoLocalTime(std::chrono::system_clock::time_point time);
// One row, line end included.
std::string CsvLine(const LogRow& row);

} // namespace tk86::logger
