// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/linecodes.h"

#include <charconv>

namespace tk86 {
namespace {
// The numbers of StopBitsIndexNames, position by position.
constexpr std::array<double, StopBitsIndexNames.size()> StopBits = {1.0, 1.5, 2.0};
} // namespace

std::optional<int> RateOfBaudIndex(int index) {
    if (index < 0 || index >= static_cast<int>(BaudIndexNames.size())) return std::nullopt;
    const std::string_view name = BaudIndexNames[static_cast<std::size_t>(index)];
    int rate = 0;
    std::from_chars(name.data(), name.data() + name.size(), rate);
    return rate;
}

std::optional<int> BaudIndexOfRate(int rate) {
    for (int i = 0; i < static_cast<int>(BaudIndexNames.size()); ++i)
        if (RateOfBaudIndex(i) == rate) return i;
    return std::nullopt;
}

bool PcRunsBaudIndex(int index) {
    return RateOfBaudIndex(index).has_value() && index != UnsupportedBaudIndex;
}

std::string RateListText(bool pcOnly) {
    std::string list;
    for (int i = 0; i < static_cast<int>(BaudIndexNames.size()); ++i)
        if (!pcOnly || PcRunsBaudIndex(i))
            list += (list.empty() ? "" : " ") + std::string(BaudIndexNames[static_cast<std::size_t>(i)]);
    return list;
}

std::optional<double> StopBitsOfIndex(int index) {
    if (index < 0 || index >= static_cast<int>(StopBits.size())) return std::nullopt;
    return StopBits[static_cast<std::size_t>(index)];
}

} // namespace tk86
