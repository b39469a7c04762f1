// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/csvlog.h"
#include "platform/localzone.h"

#include "device/valuetext.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tk86::logger {

// Builds the logger's CSV text in memory and reads a temperature cell back into tenths. The plain
// header and row come first; the limits column and then the station column are inserted into that
// finished text, so both steps rely on its closing line feed and on "time" being the first
// heading. The header and rows of one file need the same CsvColumns, or their cells no longer line
// up.
std::string CsvHeader() {
    return "time,CH1,CH2,CH3,CH4,device_temp\n";
}

std::optional<int> ParseTenths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    // The sign comes off first and goes back on at the end, because the whole part of "-0.5" is 0
    // and could not carry it.
    const bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    const auto point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view frac =
        point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
    if (whole.empty() || (point != std::string_view::npos && frac.size() != 1)) return std::nullopt;
    int w = 0;
    const auto [end, ec] = std::from_chars(whole.data(), whole.data() + whole.size(), w);
    // Trailing characters, as in "12a", are refused. The bound keeps w * 10 + f far inside int: at
    // most 1000009.
    if (ec != std::errc() || end != whole.data() + whole.size() || w > 100000) return std::nullopt;
    int f = 0;
    if (!frac.empty()) {
        if (frac[0] < '0' || frac[0] > '9') return std::nullopt;
        f = frac[0] - '0';
    }
    const int value = w * 10 + f;
    return negative ? -value : value;
}

std::string CsvLine(const LogRow& row) {
    std::string line = IsoLocalTime(row.time);
    for (const auto& v : row.tenths) {
        line += ',';
        if (v) line += TenthsText(*v);
    }
    line += '\n';
    return line;
}

std::string CsvHeaderWithLimits() {
    std::string header = CsvHeader();
    header.insert(header.size() - 1, ",limits");
    return header;
}

std::string CsvLineWithLimits(const LogRow& row, std::string_view limits) {
    std::string line = CsvLine(row);
    line.insert(line.size() - 1, "," + std::string(limits));
    return line;
}

std::string CsvHeader(CsvColumns columns) {
    std::string header = columns.limits ? CsvHeaderWithLimits() : CsvHeader();
    // 4 is the length of "time", so the header starts "time,station,CH1".
    if (columns.station) header.insert(4, ",station");
    return header;
}

std::string CsvLine(const LogRow& row, CsvColumns columns, std::string_view limits) {
    std::string line = columns.limits ? CsvLineWithLimits(row, limits) : CsvLine(row);
    if (columns.station) line.insert(line.find(','), "," + std::to_string(row.station));
    return line;
}

} // namespace tk86::logger
