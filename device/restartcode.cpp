// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/restartcode.h"

#include <charconv>

namespace tk86 {

// Four characters always fit 16 bits, so the value cannot overflow. The end check refuses partial
// reads: "0x1F" stops at the x.
std::optional<std::uint16_t> ParseRestartCode(std::string_view text) {
    if (text.size() != 4) return std::nullopt;
    std::uint16_t code = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), code, 16);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return code;
}

std::string RestartCodeText(std::uint16_t code) {
    static constexpr char Digits[] = "0123456789ABCDEF";
    // The top digit needs no mask, since a 16-bit value shifted by 12 leaves four bits.
    return {Digits[code >> 12], Digits[(code >> 8) & 0x0F], Digits[(code >> 4) & 0x0F], Digits[code & 0x0F]};
}

} // namespace tk86
