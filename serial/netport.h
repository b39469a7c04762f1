// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Port entries that reach a module through a serial device server: "tcp://HOST:PORT", the RTU frames
// passed unchanged through a TCP connection (a transparent gateway). HOST is a name, an IPv4 address
// or an IPv6 address in brackets; PORT is 1 to 65535. Pure text, no sockets.
#include <QString>
#include <QStringList>
#include <optional>

namespace tk86 {

struct NetAddress {
    QString host; // without brackets
    quint16 port = 0;
};

// True for a path of the network kind ("tcp://..."), well formed or not: such a path is never a device.
bool IsNetworkPort(const QString& path);
std::optional<NetAddress> ParseNetworkPort(const QString& path);
// The entry's one spelling: "tcp://host:port", an IPv6 address in brackets.
QString NetworkPortPath(const NetAddress& address);
// What a user typed for a gateway, "HOST:PORT" or "tcp://HOST:PORT" with spaces around, as the entry's
// one spelling; nothing when it names no gateway.
std::optional<QString> NetworkPortFromInput(const QString& text);

// The gateways kept in the settings: entries separated by spaces. Whatever is no gateway entry is left
// out, and each entry comes once, in the order given.
QStringList NetworkPortsFromSetting(const QString& text);
QString NetworkPortsSetting(const QStringList& entries);

} // namespace tk86
