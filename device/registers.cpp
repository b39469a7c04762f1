// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/registers.h"

#include <charconv>
#include <cstdlib>

namespace tk86 {

void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData) {
    if (intype < SensorTypes.size()) outData = SensorTypes[intype].code;
}

std::optional<std::uint8_t> SensorListIndex(std::uint16_t code) {
    for (std::size_t i = 0; i < SensorTypes.size(); ++i)
        if (SensorTypes[i].code == code) return static_cast<std::uint8_t>(i);
    return std::nullopt;
}

void type_to_ListIndex(std::uint8_t intype, std::uint8_t& outData) {
    if (const auto pos = SensorListIndex(intype)) outData = *pos;
}

bool IsSensorCode(std::uint16_t code) {
    return SensorListIndex(code).has_value();
}

void byte_to_Integer(std::int16_t& Nums, std::uint8_t high, std::uint8_t low) {
    Nums = static_cast<std::int16_t>(static_cast<std::uint16_t>((high << 8) | low));
}

std::optional<std::uint16_t> ParseRestartCode(std::string_view text) {
    if (text.size() != 4) return std::nullopt;
    std::uint16_t code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return code;
}

std::string TenthsText(int tenths) {
    const long v = tenths;
    const long mag = std::labs(v);
    std::string out = v < 0 ? "-" : "";
    out += std::to_string(mag / 10);
    if (mag % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + mag % 10);
    }
    return out;
}

} // namespace tk86
