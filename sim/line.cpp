// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/line.h"

#include "device/linecodes.h"

namespace tk86::sim {

// Turns the module's line-setting indexes into rates and character times, and compares them with a
// terminal's settings.
int BaudRateOf(int baudIndex) {
    return RateOfBaudIndex(baudIndex).value_or(-1);
}

std::optional<int> BaudIndexOf(int rate) {
    return BaudIndexOfRate(rate);
}

std::optional<int> BaudIndexOf(std::string_view rateText) {
    for (int i = 0; i < static_cast<int>(BaudIndexNames.size()); ++i)
        if (BaudIndexNames[static_cast<std::size_t>(i)] == rateText) return i;
    return std::nullopt;
}

double BitsPerCharacter(const LineSettings& line) {
    const double stop = StopBitsOfIndex(line.stopIndex).value_or(1.0);
    const double parity = line.parityIndex == 0 ? 0.0 : 1.0;
    // Without parity and with one stop bit this is 10 bits, about 1041.7 microseconds at 9600
    // bit/s.
    return 1.0 + 8.0 + parity + stop;
}

double CharacterMicros(const LineSettings& line) {
    const int rate = BaudRateOf(line.baudIndex);
    // An unknown baud index arrives as -1 and gives 0.0, not a negative time.
    return rate > 0 ? BitsPerCharacter(line) * 1e6 / rate : 0.0;
}

bool Hears(const LineSettings& module, const TerminalLine& peer) {
    if (peer.rate != BaudRateOf(module.baudIndex)) return false;
    // Parity takes no part in the match.
    return peer.twoStopBits == (module.stopIndex != 0);
}

} // namespace tk86::sim
