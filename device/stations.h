// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The station addresses a module can have and be reached at, as the window takes them: 1 to 255
// (0 is the broadcast). Modbus reserves 248 to 255, but a module set to one of them still answers.
namespace tk86 {

inline constexpr int MinStation = 1;
inline constexpr int MaxStation = 255;
// The last address Modbus gives to a station; the scan stops here unless told otherwise.
inline constexpr int LastModbusStation = 247;

} // namespace tk86
