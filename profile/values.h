// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's settings as a person writes them ("-0.5", "K", "9600", "1.5", "even") and as the window
// shows them, both ways. Pure C++: shared by the command line and the profiles.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk86::profile {

// Offsets the module takes, in tenths of a degree: -12.8 to 12.7.
inline constexpr int MinOffsetTenths = -128;
inline constexpr int MaxOffsetTenths = 127;
// Station addresses a module can be given (0 broadcasts; above 247 Modbus reserves).
inline constexpr int MinAddress = 1;
inline constexpr int MaxAddress = 247;

// "-0.5" -> -5, "12.7" -> 127, "3" -> 30. A decimal with "." and at most one significant decimal
// digit ("0.50" is fine, "0.25" is not), within the module's offset range.
std::optional<std::int16_t> ParseOffsetTenths(std::string_view text);
// The same check for a number that arrived as a double (a JSON number).
std::optional<std::int16_t> OffsetTenthsOf(double value);

// Sensor name, any case ("pt100", "K") -> the module's code.
std::optional<std::uint8_t> SensorCodeByName(std::string_view name);
// The module's code -> the name the window shows, nothing for a code that names no sensor.
std::optional<std::string_view> SensorNameOf(std::uint16_t code);

// A rate in bit/s the module can be set to -> its baud index. 43000 is in the module's list but no PC
// port runs at it, so it is refused here as the window refuses it.
std::optional<int> BaudIndexByRate(int rate);
std::optional<int> BaudIndexByText(std::string_view text);
// Baud index -> bit/s, nothing for an index beyond the list.
std::optional<int> RateOfBaudIndex(int index);

// "1", "1.0", "1.5", "2", "2.0" -> stop-bit index.
std::optional<int> StopIndexByText(std::string_view text);
// Stop-bit index -> its number of stop bits (1, 1.5, 2).
std::optional<double> StopBitsOfIndex(int index);
// "none", "odd", "even" in any case -> parity index.
std::optional<int> ParityIndexByText(std::string_view text);
// The window's names: "1.0" "1.5" "2.0" and "NONE" "ODD" "EVEN"; nothing beyond the lists.
std::optional<std::string_view> StopTextOf(int index);
std::optional<std::string_view> ParityTextOf(int index);

// A whole decimal number, nothing else ("12", not "12.0", "0x0C" or " 12").
std::optional<int> WholeNumber(std::string_view text);
// A JSON number that is a whole number within int's range (12.0 is; 12.5, 1e300 and infinity are not).
std::optional<int> WholeNumberOf(double value);

} // namespace tk86::profile
