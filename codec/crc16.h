// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// CRC-16/MODBUS: reflected polynomial 0xA001, initial 0xFFFF, no final XOR; on the wire low byte first.
#include "codec/bytearray.h"

namespace tk86 {

// CRC over elements 0 .. Nums-1 of Data. Nums of 0 or less gives FF FF; Nums is clamped to the array.
void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH);

// True when the last two of the first Nums bytes are the trailer of the bytes before them.
// Frames of fewer than 3 bytes never pass.
bool CheckCRC(const ByteArray& Data, int Nums);

} // namespace tk86
