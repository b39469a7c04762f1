// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/requests.h"

#include "codec/hexframe.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tk86 {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}
bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

} // namespace

std::optional<double> ParseDecimal(std::string_view text) {
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);

    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // Only ASCII digits and at most one point, with a digit on at least one side of it. Checked by
    // hand so that from_chars never sees "inf", "nan", a second sign or an exponent.
    std::size_t digits = 0, points = 0;
    for (char c : text) {
        if (isDigit(c))
            ++digits;
        else if (c == '.')
            ++points;
        else
            return std::nullopt;
    }
    if (digits == 0 || points > 1) return std::nullopt;

    double value = 0;
    const auto [end, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

double RoundHalfEven(double value) {
    const double down = std::floor(value);
    const double diff = value - down;
    if (diff < 0.5) return down;
    if (diff > 0.5) return down + 1;
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::optional<int> ParseWholeInRange(std::string_view text, int lo, int hi) {
    const auto value = ParseDecimal(text);
    // A fraction is refused, never rounded: "0.5" rounded to 0 would turn a request to one module
    // into a broadcast to all of them.
    if (!value || std::floor(*value) != *value) return std::nullopt;
    if (*value < lo || *value > hi) return std::nullopt;
    return static_cast<int>(*value);
}

std::string HexByte(std::uint8_t value) {
    return GetHEXString({value});
}

std::string HexWord(std::uint16_t value) {
    return GetHEXString({static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value & 0xFF)});
}

std::optional<std::uint8_t> ParseStation(std::string_view text) {
    const auto v = ParseWholeInRange(text, 0, 255);
    if (!v) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::int16_t> ParseOffset(std::string_view text) {
    const auto value = ParseDecimal(text);
    if (!value) return std::nullopt;
    const double tenths = RoundHalfEven(*value * 10.0);
    if (tenths < std::numeric_limits<std::int16_t>::min() ||
        tenths > std::numeric_limits<std::int16_t>::max())
        return std::nullopt;
    return static_cast<std::int16_t>(tenths);
}

std::optional<std::uint8_t> ParseAddressValue(std::string_view text) {
    // A station address, like the one each request is sent to.
    return ParseStation(text);
}

std::string_view RefusalText(Refusal refusal) {
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::NeedSelection:
        return SelectFirstMessage;
    case Refusal::BadStation:
        return TK86_TRANSLATE_NOOP("Device", "站地址须为0到255之间的整数!");
    case Refusal::BadAddress:
        return TK86_TRANSLATE_NOOP("Device", "新站地址须为0到255之间的整数!");
    case Refusal::BadOffset:
        return TK86_TRANSLATE_NOOP("Device", "偏移值须为-3276.8到3276.7之间的数字!");
    }
    return {};
}

// The offset fields are just1..just4; the user knows them as channels CH1..CH4.
std::string RefusalChannel(const RequestResult& result) {
    if (result.refusal != Refusal::BadOffset || result.control.empty()) return {};
    return "CH" + result.control.substr(result.control.size() - 1);
}

std::string RefusalMessage(const RequestResult& result) {
    return RefusalChannel(result) + std::string(RefusalText(result.refusal));
}

} // namespace tk86
