// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The TK86 module's register map, frame layouts and value encodings. Shared by the tool and tk86-sim.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "device/restartcode.h"
#include "device/valuetext.h"

namespace tk86 {

namespace Func {
inline constexpr std::uint8_t ReadHolding = 0x03;
inline constexpr std::uint8_t WriteSingle = 0x06;
inline constexpr std::uint8_t WriteMultiple = 0x10;
inline constexpr std::uint8_t ExceptionBit = 0x80;
} // namespace Func

namespace Reg {
inline constexpr std::uint16_t ProbeBlock = 0x0000; // 0x0000..0x0004, read by the auto-search only
inline constexpr std::uint16_t ProbeBlockCount = 5;
inline constexpr std::uint16_t StationAddress = 0x001E;
inline constexpr std::uint16_t BaudIndex = 0x001F;
inline constexpr std::uint16_t InternalTemp = 0x0020;
inline constexpr std::uint16_t RandomId = 0x0021;
inline constexpr std::uint16_t StopBitsIndex = 0x0022;
inline constexpr std::uint16_t ParityIndex = 0x0023;
inline constexpr std::uint16_t Restart = 0x0025;
inline constexpr std::uint16_t ChannelTemp = 0x0028; // CH1..CH4 at 0x0028..0x002B
inline constexpr std::uint16_t SensorType = 0x00DC;  // CH1..CH4 at 0x00DC..0x00DF
inline constexpr std::uint16_t Offset = 0x01F4;      // CH1..CH4 at 0x01F4..0x01F7
inline constexpr int Channels = 4;
} // namespace Reg

inline constexpr std::uint8_t BroadcastAddress = 0;

// A channel register holding this value reports a sensor fault.
inline constexpr std::int16_t ChannelErrorValue = -2048;

// Auto-search probe: a broadcast read of the five registers from 0x0000.
inline constexpr std::string_view ProbeRequestText = "00 03 00 00 00 05";

// Index registers: the position of the setting in the window's matching list.
inline constexpr std::array<std::string_view, 12> BaudIndexNames = {
    "300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000", "57600", "115200"};
inline constexpr std::array<std::string_view, 3> StopBitsIndexNames = {"1.0", "1.5", "2.0"};
inline constexpr std::array<std::string_view, 3> ParityIndexNames = {"NONE", "ODD", "EVEN"};
// The module's baud list offers 43000, which no PC port supports; selecting it falls back to 9600.
inline constexpr int UnsupportedBaudIndex = 8;
inline constexpr int FallbackBaudIndex = 5;

// Sensor types: list position -> module code.
struct SensorType {
    std::uint8_t code;
    std::string_view name;
};
inline constexpr std::array<SensorType, 10> SensorTypes = {{{0x00, "PT100"},
                                                            {0x01, "PT1000"},
                                                            {0x10, "K"},
                                                            {0x11, "J"},
                                                            {0x12, "R"},
                                                            {0x13, "S"},
                                                            {0x14, "T"},
                                                            {0x15, "E"},
                                                            {0x16, "B"},
                                                            {0x17, "N"}}};

// List position -> code; any other position leaves outData unchanged.
void ListIndex_to_type(std::uint8_t intype, std::uint8_t& outData);
// Code -> list position; a code that names no sensor leaves outData unchanged.
void type_to_ListIndex(std::uint8_t intype, std::uint8_t& outData);
// Code -> list position, or nothing for a code that names no sensor.
std::optional<std::uint8_t> SensorListIndex(std::uint16_t code);
bool IsSensorCode(std::uint16_t code);

// High and low byte read as a 16-bit two's-complement number.
void byte_to_Integer(std::int16_t& Nums, std::uint8_t high, std::uint8_t low);

} // namespace tk86
