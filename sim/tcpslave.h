// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libmodbus's Modbus TCP backend as the module's side of a Modbus TCP gateway: it reads each request
// from the connected socket (MBAP header, unit id, PDU) and writes the reply with the request's
// transaction id. The register bank decides what the reply carries (sim/answer.h).
#include "codec/bytearray.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace tk86::sim {

// The MBAP header's length; the unit id is its last byte, the PDU follows.
inline constexpr std::size_t MbapLength = 7;

class ModbusTcpSlave {
public:
    ModbusTcpSlave() = default;
    ModbusTcpSlave(const ModbusTcpSlave&) = delete;
    ModbusTcpSlave& operator=(const ModbusTcpSlave&) = delete;
    ~ModbusTcpSlave();

    bool Init(std::string& error);

    enum class Got { Request, Nothing, Closed };
    // One request from the socket fd, which has bytes to read: Closed when the peer has gone or the
    // stream is no Modbus TCP (it cannot be followed any further).
    Got Receive(int fd, ByteArray& adu);

    // Holding registers that the next Reply reads from.
    void Load(std::uint16_t first, const std::vector<std::uint16_t>& values);
    void Reply(int fd, const ByteArray& adu);
    void ReplyException(int fd, const ByteArray& adu, std::uint8_t code);

private:
    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
};

} // namespace tk86::sim
