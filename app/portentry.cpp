/*
 * Turns a port number into its entry text, 5 into "COM5", and such a text back into its number.
 */
#include "app/portentry.h"

namespace tk86 {

QString PortEntryText(std::int32_t port) {
    return QStringLiteral("COM") + QString::number(port);
}

std::optional<std::int32_t> PortNumberOf(const QString& entry) {
    if (!entry.startsWith(QLatin1String("COM"))) return std::nullopt;
    const QString digits = entry.mid(3);
    if (digits.isEmpty()) return std::nullopt;
    // Checked digit by digit because toInt would also take signs and spaces, as in "COM+5".
    for (QChar ch : digits) {
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return std::nullopt;
    }
    // Digits too large for an int, as in "COM2147483648", give nullopt.
    bool ok = false;
    const int port = digits.toInt(&ok);
    return ok ? std::optional<std::int32_t>(port) : std::nullopt;
}

QString PortEntryTooltip(std::int32_t port) {
    // Filled from the process's port map once it is available.
    return PortEntryText(port);
}

} // namespace tk86
