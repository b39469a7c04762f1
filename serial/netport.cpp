// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/netport.h"

namespace tk86 {

namespace {

const QString Scheme = QStringLiteral("tcp://");

// Spelled out by hand rather than as regular expressions: the window reads its gateways at start,
// and a regular expression there would map and compile the regex engine for the program's whole run.

// The blanks that part the setting's entries: the ASCII ones.
bool IsBlank(QChar c) {
    return c == QLatin1Char(' ') || (c >= QLatin1Char('\t') && c <= QLatin1Char('\r'));
}

bool IsAsciiAlnum(QChar c) {
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
           (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
           (c >= QLatin1Char('a') && c <= QLatin1Char('z'));
}

// A host name as DNS spells one: labels of 1 to 63 letters, digits and inner hyphens, dot-separated,
// with a dot after the last allowed; at most 253 characters in all.
bool IsHostName(const QString& host) {
    constexpr qsizetype MaxName = 253, MaxLabel = 63;
    if (host.isEmpty() || host.size() > MaxName) return false;
    const qsizetype end = host.endsWith(QLatin1Char('.')) ? host.size() - 1 : host.size();
    qsizetype start = 0;
    while (start <= end) {
        qsizetype stop = host.indexOf(QLatin1Char('.'), start);
        if (stop < 0 || stop > end) stop = end;
        const qsizetype length = stop - start;
        if (length < 1 || length > MaxLabel) return false;
        if (!IsAsciiAlnum(host[start]) || !IsAsciiAlnum(host[stop - 1])) return false;
        for (qsizetype i = start; i < stop; ++i)
            if (!IsAsciiAlnum(host[i]) && host[i] != QLatin1Char('-')) return false;
        start = stop + 1;
    }
    return true;
}

// The characters and colons of an IPv6 address (its last part may be IPv4); a wrong one of that
// shape is told when the connection is tried.
bool IsIpv6Address(const QString& host) {
    if (host.size() < 2 || host.size() > 45 || host.count(QLatin1Char(':')) < 2) return false;
    for (const QChar c : host) {
        const bool hex = (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                         (c >= QLatin1Char('A') && c <= QLatin1Char('F')) ||
                         (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
        if (!hex && c != QLatin1Char(':') && c != QLatin1Char('.')) return false;
    }
    return true;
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
    for (qsizetype at = 0; at < text.size();) {
        if (IsBlank(text[at])) {
            ++at;
            continue;
        }
        qsizetype stop = at;
        while (stop < text.size() && !IsBlank(text[stop]))
            ++stop;
        const auto address = ParseNetworkPort(text.mid(at, stop - at));
        at = stop;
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
