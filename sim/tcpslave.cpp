// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/tcpslave.h"

#include <cerrno>
#include <modbus.h>

namespace tk86::sim {
namespace {
// Registers 0x0000 to 0x01F7 cover the whole register map.
constexpr int MappedRegisters = 0x01F8;
} // namespace

ModbusTcpSlave::~ModbusTcpSlave() {
    if (map_) modbus_mapping_free(map_);
    if (ctx_) modbus_free(ctx_); // closes no socket it was only lent
}

bool ModbusTcpSlave::Init(std::string& error) {
    // The address is never connected to: each request comes on the socket lent to Receive.
    ctx_ = modbus_new_tcp("127.0.0.1", MODBUS_TCP_DEFAULT_PORT);
    map_ = modbus_mapping_new(0, 0, MappedRegisters, 0);
    if (!ctx_ || !map_) {
        error = std::string("libmodbus: ") + modbus_strerror(errno);
        return false;
    }
    // The rest of a request whose first bytes came is not waited for long.
    modbus_set_byte_timeout(ctx_, 0, 200000);
    return true;
}

ModbusTcpSlave::Got ModbusTcpSlave::Receive(int fd, ByteArray& adu) {
    modbus_set_socket(ctx_, fd);
    std::uint8_t req[MODBUS_TCP_MAX_ADU_LENGTH];
    const int rc = modbus_receive(ctx_, req);
    if (rc < 0) return Got::Closed;
    if (rc < static_cast<int>(MbapLength) + 1) return Got::Nothing;
    adu.assign(req, req + rc);
    return Got::Request;
}

void ModbusTcpSlave::Load(std::uint16_t first, const std::vector<std::uint16_t>& values) {
    for (std::size_t i = 0; i < values.size() && first + i < MappedRegisters; ++i)
        map_->tab_registers[first + i] = values[i];
}

void ModbusTcpSlave::Reply(int fd, const ByteArray& adu) {
    modbus_set_socket(ctx_, fd);
    modbus_reply(ctx_, adu.data(), static_cast<int>(adu.size()), map_);
}

void ModbusTcpSlave::ReplyException(int fd, const ByteArray& adu, std::uint8_t code) {
    modbus_set_socket(ctx_, fd);
    modbus_reply_exception(ctx_, adu.data(), code);
}

} // namespace tk86::sim
