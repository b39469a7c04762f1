// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// libmodbus as the module's Modbus-RTU slave. It checks each heard frame (length, CRC) and builds
// every reply, but talks through a socket pair instead of the terminal, so the module decides what
// reaches it and paces what it sends onto the line itself.
#include "codec/bytearray.h"

#include <cstdint>
#include <string>
#include <vector>

typedef struct _modbus modbus_t;
typedef struct _modbus_mapping_t modbus_mapping_t;

namespace tk86::sim {

class ModbusSlave {
public:
    ModbusSlave() = default;
    ModbusSlave(const ModbusSlave&) = delete;
    ModbusSlave& operator=(const ModbusSlave&) = delete;
    ~ModbusSlave();

    bool Init(std::uint8_t address, std::string& error);
    void SetAddress(std::uint8_t address);

    // Hands one heard frame to libmodbus; true when it is exactly one request with a correct CRC for
    // this address or the broadcast address. request gets the frame as libmodbus took it.
    bool Receive(const ByteArray& frame, ByteArray& request);

    // Holding registers that the next Reply reads from.
    void Load(std::uint16_t first, const std::vector<std::uint16_t>& values);
    // The reply frame libmodbus builds; a broadcast request is answered as if sent to this address.
    ByteArray Reply(const ByteArray& request);
    ByteArray ReplyException(const ByteArray& request, std::uint8_t code);

private:
    ByteArray AsOwn(const ByteArray& request) const;
    ByteArray Collect();
    void Drain(int fd);

    modbus_t* ctx_ = nullptr;
    modbus_mapping_t* map_ = nullptr;
    int ours_ = -1;   // our end of the socket pair
    int theirs_ = -1; // libmodbus's end
    std::uint8_t address_ = 1;
};

} // namespace tk86::sim
