// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/portentry.h"

#include "serial/portmap.h"

namespace tk86 {

QString PortEntryText(std::int32_t port) {
    return QStringLiteral("COM") + QString::number(port);
}

std::optional<std::int32_t> PortNumberOf(const QString& entry) {
    if (!entry.startsWith(QLatin1String("COM"))) return std::nullopt;
    const QString digits = entry.mid(3);
    if (digits.isEmpty()) return std::nullopt;
    // toInt alone would also take a sign or leading blanks, so "COM+3" and "COM 3" are turned away
    // here.
    for (QChar ch : digits) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
    }
    // Digits alone can still overflow: "COM99999999999" leaves ok false and gives nothing, while
    // "COM007" gives 7.
    bool ok = false;
    const int port = digits.toInt(&ok);
    return ok ? std::optional<std::int32_t>(port) : std::nullopt;
}

QString PortEntryTooltip(std::int32_t port) {
    const PortMap& map = PortMap::Instance();
    const QString path = map.Path(port);
    // A number the map has no path for still gets a tooltip, its own entry text.
    if (path.isEmpty()) return PortEntryText(port);
    const QString description = map.Description(port);
    return description.isEmpty() ? path : path + QLatin1Char('\n') + description;
}

} // namespace tk86
