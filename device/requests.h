// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Request text for the command buttons: the station address digits, the value encodings and the refusal
// of input that no request can carry. Pure C++; the window supplies the controls' texts and selections.
#include "device/texts.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk86 {

// A decimal number as typed into a field: optional sign, digits with "." as the decimal point (whatever
// the locale), spaces or tabs around it and nothing else. No exponent, no hex, no group separators.
std::optional<double> ParseDecimal(std::string_view text);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4, -0.5 -> 0).
double RoundHalfEven(double value);

// A field read as a whole number in lo..hi (a zero fraction such as "7.0" allowed), else nothing.
std::optional<int> ParseWholeInRange(std::string_view text, int lo, int hi);

// Two upper-case hex digits.
std::string HexByte(std::uint8_t value);

// The station address of a request: a whole number 0 (broadcast) to 255.
std::optional<std::uint8_t> ParseStation(std::string_view text);

// An offset field in tenths of a degree: the number times ten (double precision), rounded halves to even,
// within the signed 16-bit range.
std::optional<std::int16_t> ParseOffset(std::string_view text);

// The station address value that Command21 writes; the requests carry 8-bit addresses, so 0 to 255.
std::optional<std::uint8_t> ParseAddressValue(std::string_view text);

// "HH LL" of a 16-bit word, high byte first.
std::string HexWord(std::uint16_t value);

// Why a button press sends nothing.
enum class Refusal {
    None,
    NeedSelection, // a list the request needs has no selection
    BadStation,    // Slaveaddr is not a whole number 0..255
    BadAddress,    // fhGPRSaddr is not a whole number 0..255
    BadOffset,     // an offset field is not a number or out of range
};

// What a button press produces: the request text (without trailer), or why it was refused.
struct RequestResult {
    std::string text;         // e.g. "01 03 00 28 00 01"
    std::uint8_t station = 0; // the address the request goes to
    Refusal refusal = Refusal::None;
    std::string control; // the control at fault, when refused
    bool ok() const { return refusal == Refusal::None; }
};

// The message shown for a refusal (UTF-8): the channel it names, if any, and the refusal's text. The
// selection check's text is fixed: "请先选择" and CR LF.
std::string RefusalMessage(const RequestResult& result);
// The refusal's text alone, a source text of the catalogue (context DeviceTextContext); empty for None.
std::string_view RefusalText(Refusal refusal);
// The channel a refused offset belongs to ("CH1" to "CH4"), else empty.
std::string RefusalChannel(const RequestResult& result);

inline constexpr std::string_view SelectFirstMessage = TK86_TRANSLATE_NOOP("Device", "请先选择\r\n");

} // namespace tk86
