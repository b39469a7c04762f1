// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Entries of the port list: "COM" and the port number; the device behind it goes in the tooltip.
#include <QString>
#include <cstdint>
#include <optional>

namespace tk86 {

QString PortEntryText(std::int32_t port);
// The whole decimal number after the leading "COM", or nothing for any other text.
std::optional<std::int32_t> PortNumberOf(const QString& entry);
// The device path of the port and, on a second line, its description when there is one.
QString PortEntryTooltip(std::int32_t port);

} // namespace tk86
