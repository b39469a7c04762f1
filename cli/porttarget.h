// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What --port names: a serial device, a transparent gateway (tcp://HOST:PORT, the RTU frames passed
// through a TCP connection) or a Modbus TCP one (mbtcp://HOST[:PORT], the port 502 when not given).
// HOST is a name, an IPv4 address or an IPv6 address in brackets. Pure text, no sockets.
#include "serial/netport.h"

#include <QString>
#include <QStringList>
#include <optional>

namespace tk86::cli {

enum class PortKind { Serial, RtuOverTcp, ModbusTcp };

struct PortTarget {
    PortKind kind = PortKind::Serial;
    QString text;       // as given: the device path, or the gateway's entry
    NetAddress address; // a gateway's
    bool Gateway() const { return kind != PortKind::Serial; }
};

inline constexpr quint16 ModbusTcpPort = 502;

// True for a port of the network kind ("tcp://...", "mbtcp://..."), well formed or not.
bool IsGatewayPort(const QString& text);
// Nothing for a network port that is not well formed; any other text is a serial device.
std::optional<PortTarget> ParsePort(const QString& text);

// Why the ports cannot be used as asked, or nothing: a gateway entry that is not well formed, or line
// options (--baud, --stop, --parity, --rates) when every port is a gateway, which holds its line.
QString PortRefusal(const QStringList& ports, const QStringList& lineOptions);

} // namespace tk86::cli
