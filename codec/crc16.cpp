// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/crc16.h"

#include <algorithm>

namespace tk86 {

// Works bit by bit without a table: each byte is XORed into the low end, then eight shifts to the
// right follow, with the polynomial applied whenever a 1 drops out.
void GetCRC(const ByteArray& Data, int Nums, std::uint8_t& crcL, std::uint8_t& crcH) {
    const int n = std::min<int>(Nums, static_cast<int>(Data.size()));
    std::uint32_t crc = 0xFFFF;
    for (int i = 0; i < n; ++i) {
        crc ^= Data[static_cast<std::size_t>(i)];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1U) ? ((crc >> 1) ^ 0xA001U) : (crc >> 1);
    }
    crcL = static_cast<std::uint8_t>(crc & 0xFFU);
    crcH = static_cast<std::uint8_t>(crc >> 8);
}

bool CheckCRC(const ByteArray& Data, int Nums) {
    // GetCRC would clamp a Nums that is too large; refusing it here keeps both trailer indexes
    // inside the array.
    if (Nums < 3 || static_cast<std::size_t>(Nums) > Data.size()) return false;
    std::uint8_t lo = 0, hi = 0;
    GetCRC(Data, Nums - 2, lo, hi);
    return lo == Data[static_cast<std::size_t>(Nums - 2)] && hi == Data[static_cast<std::size_t>(Nums - 1)];
}

} // namespace tk86
