// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's line codes read as numbers: its baud index as bit/s, its stop-bit index as stop bits,
// from the index tables of device/registers.h. Shared by tk86-cli, the profiles and tk86-sim.
#include "device/registers.h"

#include <optional>
#include <string>

namespace tk86 {

// Baud index -> bit/s (43000 included); nothing for an index beyond the list.
std::optional<int> RateOfBaudIndex(int index);
// Bit/s -> baud index, for any rate of the module's list (43000 included).
std::optional<int> BaudIndexOfRate(int rate);
// Whether a PC port can run at the rate of this index (every one but 43000).
bool PcRunsBaudIndex(int index);
// The rates of the list, "300 600 ... 115200"; pcOnly leaves out those a PC port cannot run at.
std::string RateListText(bool pcOnly);

// Stop-bit index -> its number of stop bits (1, 1.5, 2); nothing beyond the list.
std::optional<double> StopBitsOfIndex(int index);

} // namespace tk86
