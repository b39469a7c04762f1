// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A module's settings from its registers, for a profile that says what the module holds. A register
// whose whole word names nothing (a sensor type or a line index beyond its list, or with the high
// byte set, as 0x0110 is not K) cannot be written as a profile and is named as an unknown code. A
// value a profile can hold but `profile apply` refuses (an offset beyond -12.8 to 12.7, an address
// beyond 1 to 247) is kept as the module holds it, and named.
#include "profile/profile.h"

#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>

namespace tk86::profile {

struct Registers {
    std::array<std::uint16_t, 4> types{};
    std::array<std::uint16_t, 4> offsets{};
    std::uint16_t baudIndex = 5;
    std::uint16_t stopIndex = 0;
    std::uint16_t parityIndex = 0;
    std::optional<std::uint16_t> address;
};

struct Readback {
    std::optional<Settings> settings;
    QString field; // when settings is empty: the register that names nothing, as a profile field
    QString error; // and what it holds
    // Fields of the settings that `profile apply` will refuse, each "field: why".
    QStringList refusedByApply;
};
Readback FromRegisters(const Registers& r);

} // namespace tk86::profile
