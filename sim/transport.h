// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the module is served: on its pseudo-terminal, or behind a simulated gateway on a TCP port,
// passing the RTU frames through (RTU over TCP) or speaking Modbus TCP (MBAP header, the unit id as
// the station address). No sockets here: the address to listen on and which faults each way can show.
#include "sim/faults.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tk86::sim {

enum class Transport { Terminal, RtuOverTcp, ModbusTcp };

struct ListenAddress {
    std::string host;       // a name or an address, IPv6 without its brackets
    std::uint16_t port = 0; // 0: any free port, printed once bound
};

// "HOST:PORT" or "[IPv6]:PORT", the port 0 to 65535.
std::optional<ListenAddress> ParseListenAddress(std::string_view text);

// The scheme the served address is printed with: "tcp" or "mbtcp".
std::string_view SchemeOf(Transport transport);

// Whether a fault means anything on a transport: over Modbus TCP there is no trailer to spoil and no
// byte stream to pause or fill with noise (the MBAP header would be lost), so only the faults of a
// whole reply apply there.
bool FaultApplies(Fault fault, Transport transport);

} // namespace tk86::sim
