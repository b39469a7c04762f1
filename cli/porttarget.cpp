// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/porttarget.h"

namespace tk86::cli {
namespace {

const QString RtuScheme = QStringLiteral("tcp://");
const QString ModbusScheme = QStringLiteral("mbtcp://");

// Whether HOST[:PORT] ends in a port: after the brackets of an IPv6 address, or after a colon.
bool HasPort(const QString& rest) {
    // The address has colons of its own: "[::1]" has no port, "[::1]:1502" has one.
    if (rest.startsWith(QLatin1Char('['))) return rest.contains(QLatin1String("]:"));
    return rest.contains(QLatin1Char(':'));
}

} // namespace

bool IsGatewayPort(const QString& text) {
    return text.startsWith(RtuScheme, Qt::CaseInsensitive) ||
           text.startsWith(ModbusScheme, Qt::CaseInsensitive);
}

std::optional<PortTarget> ParsePort(const QString& text) {
    PortTarget target;
    target.text = text;
    if (!IsGatewayPort(text)) return target;
    const bool modbus = text.startsWith(ModbusScheme, Qt::CaseInsensitive);
    // The window's spelling of a gateway entry, with Modbus TCP's port when none is given.
    QString rest = text.mid(modbus ? ModbusScheme.size() : RtuScheme.size());
    if (modbus && !HasPort(rest)) rest += QLatin1Char(':') + QString::number(ModbusTcpPort);
    const auto address = ParseNetworkPort(RtuScheme + rest);
    if (!address) return std::nullopt;
    target.kind = modbus ? PortKind::ModbusTcp : PortKind::RtuOverTcp;
    target.address = *address;
    return target;
}

QString PortRefusal(const QStringList& ports, const QStringList& lineOptions) {
    // An empty list does not count as all gateways, so line options alone are not refused.
    bool allGateways = !ports.isEmpty();
    for (const QString& port : ports) {
        const auto target = ParsePort(port);
        if (!target)
            return QStringLiteral("%1 is no gateway: give tcp://HOST:PORT (RTU over TCP) or "
                                  "mbtcp://HOST[:PORT] (Modbus TCP, port 502 when not given)")
                .arg(port);
        // One serial device in the list is enough to give the line options a use. The loop still
        // goes on, as a malformed gateway is refused with or without such options.
        allGateways = allGateways && target->Gateway();
    }
    if (!allGateways || lineOptions.isEmpty()) return {};
    // All four texts go in through one arg call, so a percent sign in a port's text is not taken
    // for a placeholder.
    return QStringLiteral("%1 %2 not apply to %3: the gateway holds the line settings (set them on the "
                          "gateway)%4")
        .arg(lineOptions.join(QLatin1String(", ")),
             lineOptions.size() == 1 ? QStringLiteral("does") : QStringLiteral("do"),
             ports.size() == 1 ? ports.first() : QStringLiteral("a gateway"),
             lineOptions.contains(QLatin1String("--rates"))
                 ? QStringLiteral("; a scan through a gateway walks the addresses only")
                 : QString());
}

} // namespace tk86::cli
