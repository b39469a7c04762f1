// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/values.h"

#include "device/linecodes.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tk86::profile {
namespace {

bool SameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

bool AllDigits(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Stop-bit texts: what may be typed for each index of the module's stop list.
struct StopText {
    std::string_view text;
    int index;
};
constexpr StopText StopTexts[] = {{"1", 0}, {"1.0", 0}, {"1.5", 1}, {"2", 2}, {"2.0", 2}};

} // namespace

std::optional<int> WholeNumber(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const bool negative = text.front() == '-';
    if (!AllDigits(negative ? text.substr(1) : text)) return std::nullopt;
    int value = 0;
    const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<int> WholeNumberOf(double value) {
    // Compared as doubles first: converting one beyond int's range is undefined.
    if (!std::isfinite(value) || value < std::numeric_limits<int>::min() ||
        value > std::numeric_limits<int>::max() || value != std::trunc(value))
        return std::nullopt;
    return static_cast<int>(value);
}

std::optional<std::int16_t> ParseOffsetTenths(std::string_view text) {
    if (text.empty()) return std::nullopt;
    bool negative = false;
    if (text.front() == '-' || text.front() == '+') {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    const std::size_t dot = text.find('.');
    const std::string_view whole = text.substr(0, dot);
    const std::string_view frac = dot == std::string_view::npos ? std::string_view() : text.substr(dot + 1);
    if (!AllDigits(whole) || (dot != std::string_view::npos && !AllDigits(frac))) return std::nullopt;
    // Only tenths: every digit after the first decimal must be 0.
    if (frac.size() > 1 && !std::all_of(frac.begin() + 1, frac.end(), [](char c) { return c == '0'; }))
        return std::nullopt;
    // Past four whole digits the value is far out of range; stop before it could overflow.
    const std::size_t digits = whole.find_first_not_of('0') == std::string_view::npos
                                   ? 0
                                   : whole.size() - whole.find_first_not_of('0');
    if (digits > 4) return std::nullopt;
    int tenths = 0;
    for (char c : whole)
        tenths = tenths * 10 + (c - '0');
    tenths = tenths * 10 + (frac.empty() ? 0 : frac.front() - '0');
    if (negative) tenths = -tenths;
    if (tenths < MinOffsetTenths || tenths > MaxOffsetTenths) return std::nullopt;
    return static_cast<std::int16_t>(tenths);
}

std::optional<std::int16_t> OffsetTenthsOf(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double tenths = std::round(value * 10.0);
    if (std::fabs(value * 10.0 - tenths) > 1e-6) return std::nullopt;
    if (tenths < MinOffsetTenths || tenths > MaxOffsetTenths) return std::nullopt;
    return static_cast<std::int16_t>(tenths);
}

std::optional<std::uint8_t> SensorCodeByName(std::string_view name) {
    for (const SensorType& s : SensorTypes)
        if (SameText(s.name, name)) return s.code;
    return std::nullopt;
}

std::optional<std::string_view> SensorNameOf(std::uint16_t code) {
    // The module reads back the low byte as the code; the window ignores the high byte too.
    if (const auto pos = SensorListIndex(code & 0xFF)) return SensorTypes[*pos].name;
    return std::nullopt;
}

std::optional<int> BaudIndexByRate(int rate) {
    const auto index = tk86::BaudIndexOfRate(rate);
    if (index && PcRunsBaudIndex(*index)) return index;
    return std::nullopt;
}

std::optional<int> BaudIndexByText(std::string_view text) {
    const auto rate = WholeNumber(text);
    return rate ? BaudIndexByRate(*rate) : std::nullopt;
}

std::optional<int> RateOfBaudIndex(int index) {
    return tk86::RateOfBaudIndex(index);
}

std::optional<int> StopIndexByText(std::string_view text) {
    for (const StopText& s : StopTexts)
        if (s.text == text) return s.index;
    return std::nullopt;
}

std::optional<double> StopBitsOfIndex(int index) {
    return tk86::StopBitsOfIndex(index);
}

std::optional<int> ParityIndexByText(std::string_view text) {
    for (std::size_t i = 0; i < ParityIndexNames.size(); ++i)
        if (SameText(ParityIndexNames[i], text)) return static_cast<int>(i);
    return std::nullopt;
}

std::optional<std::string_view> StopTextOf(int index) {
    if (index < 0 || index >= static_cast<int>(StopBitsIndexNames.size())) return std::nullopt;
    return StopBitsIndexNames[static_cast<std::size_t>(index)];
}

std::optional<std::string_view> ParityTextOf(int index) {
    if (index < 0 || index >= static_cast<int>(ParityIndexNames.size())) return std::nullopt;
    return ParityIndexNames[static_cast<std::size_t>(index)];
}

} // namespace tk86::profile
