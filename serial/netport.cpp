// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/netport.h"

#include <QRegularExpression>

namespace tk86 {

namespace {

const QString Scheme = QStringLiteral("tcp://");

// A host name as DNS spells one: labels of letters, digits and inner hyphens, dot-separated.
bool IsHostName(const QString& host) {
    static const QRegularExpression name(
        QStringLiteral("^(?=.{1,253}$)[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?"
                       "(\\.[A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*\\.?$"));
    return name.match(host).hasMatch();
}

// The characters and colons of an IPv6 address (its last part may be IPv4); a wrong one of that
// shape is told when the connection is tried.
bool IsIpv6Address(const QString& host) {
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]{2,45}$"));
    return host.count(QLatin1Char(':')) >= 2 && v6.match(host).hasMatch();
}

std::optional<quint16> PortNumber(const QString& text) {
    if (text.isEmpty() || text.size() > 5) return std::nullopt;
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9')) return std::nullopt;
    const int n = text.toInt();
    if (n < 1 || n > 65535) return std::nullopt;
    return static_cast<quint16>(n);
}

} // namespace

bool IsNetworkPort(const QString& path) {
    return path.startsWith(Scheme, Qt::CaseInsensitive);
}

std::optional<NetAddress> ParseNetworkPort(const QString& path) {
    if (!IsNetworkPort(path)) return std::nullopt;
    const QString rest = path.mid(Scheme.size());
    QString host, port;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0 || rest.mid(close + 1, 1) != QLatin1String(":")) return std::nullopt;
        host = rest.mid(1, close - 1);
        port = rest.mid(close + 2);
        if (!IsIpv6Address(host)) return std::nullopt;
    } else {
        const qsizetype colon = rest.lastIndexOf(QLatin1Char(':'));
        if (colon <= 0) return std::nullopt;
        host = rest.left(colon);
        port = rest.mid(colon + 1);
        // An IPv4 address is a host name of digits and dots too; anything else with a colon is not.
        if (!IsHostName(host)) return std::nullopt;
    }
    const auto number = PortNumber(port);
    if (!number) return std::nullopt;
    return NetAddress{host, *number};
}

QString NetworkPortPath(const NetAddress& address) {
    const bool v6 = address.host.contains(QLatin1Char(':'));
    return Scheme + (v6 ? QLatin1Char('[') + address.host + QLatin1Char(']') : address.host) +
           QLatin1Char(':') + QString::number(address.port);
}

std::optional<QString> NetworkPortFromInput(const QString& text) {
    QString entry = text.trimmed();
    if (!IsNetworkPort(entry)) entry.prepend(Scheme);
    const auto address = ParseNetworkPort(entry);
    if (!address) return std::nullopt;
    return NetworkPortPath(*address);
}

QStringList NetworkPortsFromSetting(const QString& text) {
    QStringList out;
    static const QRegularExpression space(QStringLiteral("\\s+"));
    for (const QString& part : text.split(space, Qt::SkipEmptyParts)) {
        const auto address = ParseNetworkPort(part);
        if (!address) continue;
        const QString entry = NetworkPortPath(*address);
        if (!out.contains(entry)) out << entry;
    }
    return out;
}

QString NetworkPortsSetting(const QStringList& entries) {
    return entries.join(QLatin1Char(' '));
}

} // namespace tk86
