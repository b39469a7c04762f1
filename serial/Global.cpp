// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/Global.h"

#include <charconv>
#include <optional>

namespace tk86::Global {

namespace {
// Fills the process-wide line parameter tables from constants and translates between a rate in
// bit/s and its baud code. Names and codes pair up by index, so an entry must stand at the same
// place in both arrays. The two lookups scan the filled tables, not these constants, so InitTables
// has to run first; cComm's constructor sees to that.
constexpr std::array<const char*, 20> kBaudNames = {
    "50",   "75",   "110",  "134",   "150",   "300",   "600",    "1200",   "1800",   "2400",
    "4800", "7200", "9600", "19200", "38400", "57600", "115200", "230400", "460800", "921600"};
constexpr std::array<const char*, 5> kParityNames = {"None", "Even", "Odd", "Mark", "Space"};
constexpr std::array<std::int16_t, 5> kParityCodes = {ParityNone, ParityEven, ParityOdd, ParityMark,
                                                      ParitySpace};
constexpr std::array<const char*, 4> kDataBitsNames = {"5", "6", "7", "8"};
constexpr std::array<std::int16_t, 4> kDataBitsCodes = {0, 1, 2, EightDataBits};
constexpr std::array<const char*, 2> kStopBitsNames = {"1", "2"};
constexpr std::array<std::int16_t, 2> kStopBitsCodes = {OneStopBit, TwoStopBits};

// A name that is not a number (only before InitTables) matches no rate.
std::optional<int> toInt(const std::string& s) {
    int v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // The ptr test rejects trailing characters, as in "9600x", where from_chars stops early but
    // reports success; a number too big for int shows in ec.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size()) return std::nullopt;
    return v;
}
} // namespace

void InitTables() {
    // Each cComm constructed calls this; only the first call fills anything.
    if (TablesReady) return;
    for (std::size_t i = 0; i < BaudNames.size(); ++i) {
        BaudNames[i] = kBaudNames[i];
        BaudCodes[i] = static_cast<std::int16_t>(i); // the baud code is its position
    }
    for (std::size_t i = 0; i < ParityNames.size(); ++i) {
        ParityNames[i] = kParityNames[i];
        ParityCodes[i] = kParityCodes[i];
    }
    for (std::size_t i = 0; i < DataBitsNames.size(); ++i) {
        DataBitsNames[i] = kDataBitsNames[i];
        DataBitsCodes[i] = kDataBitsCodes[i];
    }
    for (std::size_t i = 0; i < StopBitsNames.size(); ++i) {
        StopBitsNames[i] = kStopBitsNames[i];
        StopBitsCodes[i] = kStopBitsCodes[i];
    }
    TablesReady = true;
}

int BaudToCode(int rate) {
    for (std::size_t i = 0; i < BaudNames.size(); ++i)
        if (toInt(BaudNames[i]) == rate) return BaudCodes[i];
    return -1;
}

int CodeToBaud(int code) {
    // Code 12 finds "9600" at index 12 and gives 9600. Before InitTables the codes are all 0, so
    // code 0 matches the first entry, whose empty name turns into -1.
    for (std::size_t i = 0; i < BaudCodes.size(); ++i)
        if (BaudCodes[i] == code) return toInt(BaudNames[i]).value_or(-1);
    return -1;
}

} // namespace tk86::Global
