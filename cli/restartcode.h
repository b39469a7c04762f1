// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The module's restart code as the window keeps it: the per-user settings store of tk86 (not of this
// program), section "Config", key "RestartCode", four hex digits; "A55A" when absent.
#include "device/restartcode.h"

#include <QString>
#include <cstdint>
#include <optional>

namespace tk86::cli {

struct RestartCodeSetting {
    std::uint16_t code = DefaultRestartCode;
    QString warning; // set when a stored value was not four hex digits and the default is used
};

// "A55A"
QString CodeText(std::uint16_t code);
// From the stored text (nothing: the key is absent).
RestartCodeSetting RestartCodeFrom(const std::optional<QString>& stored);
// Read from tk86's settings store.
RestartCodeSetting StoredRestartCode();

} // namespace tk86::cli
