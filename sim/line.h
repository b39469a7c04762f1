// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's own serial line: baud-rate, stop-bit and parity indexes of its register tables.
#include <optional>
#include <string_view>

namespace tk86::sim {

struct LineSettings {
    int baudIndex = 5;   // 9600
    int stopIndex = 0;   // 1.0
    int parityIndex = 0; // NONE

    bool operator==(const LineSettings&) const = default;
};

// Bit/s of a baud index, or -1 for an index beyond the table.
int BaudRateOf(int baudIndex);
// Index of an exact rate in the module's baud table.
std::optional<int> BaudIndexOf(int rate);
std::optional<int> BaudIndexOf(std::string_view rateText);

// Bits on the wire per character: start, 8 data, parity if any, and the stop bits.
double BitsPerCharacter(const LineSettings& line);
// Microseconds one character takes at the line's rate.
double CharacterMicros(const LineSettings& line);

// The line settings a terminal can hold: its rate and whether it sends two stop bits. A terminal
// cannot express 1.5 stop bits, so a module at 1.5 hears a peer set to two (the nearest setting).
struct TerminalLine {
    int rate = 0;
    bool twoStopBits = false;
};
bool Hears(const LineSettings& module, const TerminalLine& peer);

} // namespace tk86::sim
