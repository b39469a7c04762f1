// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's restart code: writing it to Reg::Restart restarts the module. It must match the
// module's firmware, so the window and tk86-cli take it from one setting (and tk86-sim from
// --restart-code); this is where its default, its form and the setting's name live.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk86 {

// The default of the setting and of tk86-sim.
inline constexpr std::uint16_t RestartCode = 0xA55A;
inline constexpr std::uint16_t DefaultRestartCode = RestartCode;

// The setting: section and key of tk86's settings store.
inline constexpr char RestartCodeSection[] = "Config";
inline constexpr char RestartCodeKey[] = "RestartCode";

// A restart code as written in a setting or on a command line: exactly four hex digits, either case.
std::optional<std::uint16_t> ParseRestartCode(std::string_view text);

// Four upper-case hex digits: "A55A".
std::string RestartCodeText(std::uint16_t code);

} // namespace tk86
