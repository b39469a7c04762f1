// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Line parameter tables: names and the line codes that the serial library layer takes.
// Process-wide, filled once by InitTables.
#include <array>
#include <cstdint>
#include <string>

namespace tk86::Global {

inline std::array<std::string, 20> BaudNames;
inline std::array<std::int16_t, 20> BaudCodes;
inline std::array<std::string, 5> ParityNames;
inline std::array<std::int16_t, 5> ParityCodes;
inline std::array<std::string, 4> DataBitsNames;
inline std::array<std::int16_t, 4> DataBitsCodes;
inline std::array<std::string, 2> StopBitsNames;
inline std::array<std::int16_t, 2> StopBitsCodes;
inline bool TablesReady = false;

// Mode-word bits: data bits in bits 0-1, stop bits in bit 2, parity in bits 3-5.
inline constexpr int DataBitsMask = 0x03;
inline constexpr int StopBitsMask = 0x04;
inline constexpr int ParityMask = 0x38;

// The codes of the parity, stop-bits and data-bits tables, by name.
inline constexpr std::int16_t ParityNone = 0x00;
inline constexpr std::int16_t ParityEven = 0x18;
inline constexpr std::int16_t ParityOdd = 0x08;
inline constexpr std::int16_t ParityMark = 0x28;
inline constexpr std::int16_t ParitySpace = 0x38;
inline constexpr std::int16_t OneStopBit = 0x00;
inline constexpr std::int16_t TwoStopBits = 0x04;
inline constexpr std::int16_t EightDataBits = 0x03;

// The flow word of sio_flowctrl: hardware (RTS/CTS) and software (XON/XOFF) flow control.
inline constexpr int HardwareFlowBits = 0x03;
inline constexpr int SoftwareFlowBits = 0x0C;

void InitTables();

// Baud code of an exact rate in bit/s, or -1 when the table has no such rate.
int BaudToCode(int rate);
// Rate in bit/s of a baud code, or -1.
int CodeToBaud(int code);

} // namespace tk86::Global
