// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's CSV file: one row per cycle, `time,CH1,CH2,CH3,CH4,device_temp`. Pure C++ over POSIX
// file calls, no Qt. Each row goes to the system in one write, so a crash or a kill leaves every row
// written so far whole; nothing is kept in a user-space buffer.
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
// Tenths with one decimal and "." whatever the locale: 253 "25.3", 250 "25.0", -5 "-0.5".
std::string TenthsText(int tenths);
// The window's decimal text of tenths back to tenths: "25.3" 253, "25" 250, "-0.5" -5; anything else
// ("错误", a blank) is empty.
std::optional<int> ParseTenths(std::string_view text);
// One row, line end included.
std::string CsvLine(const LogRow& row);

// The optional last column, `limits`: which channels were outside their limits. A new or empty file
// opened with it gets it in its header; an existing file whose header ends in it keeps getting it.
// Every other file is written as before.
std::string CsvHeaderWithLimits();
std::string CsvLineWithLimits(const LogRow& row, std::string_view limits);

class CsvFile {
public:
    CsvFile() = default;
    ~CsvFile();
    CsvFile(const CsvFile&) = delete;
    CsvFile& operator=(const CsvFile&) = delete;

    // Opens for appending, creating the file if needed; a new or empty file gets the header, and an
    // existing one whose last line was cut off gets a line end first, so the next row stands alone.
    // Returns an error text, empty on success.
    std::string Open(const std::string& path, bool limitsColumn = false);
    // Writes one row in one piece; returns an error text, empty on success. The limits cell
    // (limits.h) goes only to a file with the limits column.
    std::string Append(const LogRow& row, std::string_view limits = {});
    void Close();
    bool IsOpen() const { return fd_ >= 0; }
    // The open file has the limits column.
    bool HasLimitsColumn() const { return limits_; }

private:
    std::string Write(std::string_view data);
    int fd_ = -1;
    bool limits_ = false;
};

} // namespace tk86::logger
