// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/transport.h"

#include <charconv>

namespace tk86::sim {

std::optional<ListenAddress> ParseListenAddress(std::string_view text) {
    std::string_view host, port;
    if (text.starts_with('[')) {
        const std::size_t close = text.find(']');
        // substr(close + 1, 1) is empty when the text ends at the bracket, so "[::1]" is refused
        // along with "[::1]x". In "[::1]:502" close is 4, the host is the three characters from 1
        // and the port starts at 6.
        if (close == std::string_view::npos || text.substr(close + 1, 1) != ":") return std::nullopt;
        host = text.substr(1, close - 1);
        port = text.substr(close + 2);
    } else {
        // The last colon is the divider, so a bare "::1" leaves a host that still holds a colon
        // and is refused below.
        const std::size_t colon = text.rfind(':');
        if (colon == std::string_view::npos) return std::nullopt;
        host = text.substr(0, colon);
        port = text.substr(colon + 1);
        if (host.find(':') != std::string_view::npos) return std::nullopt; // IPv6 wants brackets
    }
    int number = -1;
    const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), number);
    // from_chars stops at the first non-digit, so "80x" is caught by end. It accepts a minus sign,
    // and 70000 still fits an int, hence both range checks.
    if (host.empty() || port.empty() || ec != std::errc() || end != port.data() + port.size() || number < 0 ||
        number > 65535)
        return std::nullopt;
    return ListenAddress{std::string(host), static_cast<std::uint16_t>(number)};
}

std::string_view SchemeOf(Transport transport) {
    switch (transport) {
    case Transport::RtuOverTcp:
        return "tcp";
    case Transport::ModbusTcp:
        return "mbtcp";
    case Transport::Terminal:
        break;
    }
    // Terminal ends here with no scheme.
    return "";
}

bool FaultApplies(Fault fault, Transport transport) {
    if (transport != Transport::ModbusTcp) return true;
    switch (fault) {
    case Fault::Exception:
    case Fault::Mute:
    case Fault::Vanish:
        return true;
    default:
        return false;
    }
}

} // namespace tk86::sim
