// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/registers.h"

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

} // namespace tk86
