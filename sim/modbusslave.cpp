// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/modbusslave.h"

#include "codec/crc16.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <modbus.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tk86::sim {
namespace {
// Registers 0x0000 to 0x01F7 cover the whole register map.
constexpr int MappedRegisters = 0x01F8;
// libmodbus serves stations 1 to 247 only; the module may be any of 1 to 255, so libmodbus always
// serves this one and the station byte is swapped on the way in and out.
constexpr std::uint8_t LibmodbusStation = 1;

// The frame with another station byte and its trailer made again.
ByteArray WithStation(const ByteArray& frame, std::uint8_t station) {
    if (frame.size() < 3) return frame;
    ByteArray f(frame.begin(), frame.end() - 2);
    f[0] = station;
    std::uint8_t lo = 0, hi = 0;
    GetCRC(f, static_cast<int>(f.size()), lo, hi);
    f.push_back(lo);
    f.push_back(hi);
    return f;
}
} // namespace

ModbusSlave::~ModbusSlave() {
    if (map_) modbus_mapping_free(map_);
    if (ctx_) modbus_free(ctx_); // does not close the socket set with modbus_set_socket
    if (ours_ >= 0) ::close(ours_);
    if (theirs_ >= 0) ::close(theirs_);
}

bool ModbusSlave::Init(std::uint8_t address, std::string& error) {
    int sv[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) {
        error = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    ours_ = sv[0];
    theirs_ = sv[1];
    ::fcntl(ours_, F_SETFL, O_NONBLOCK);
    // The device name is never opened: the socket below stands in for the serial line.
    ctx_ = modbus_new_rtu("/dev/null", 9600, 'N', 8, 1);
    map_ = modbus_mapping_new(0, 0, MappedRegisters, 0);
    if (!ctx_ || !map_) {
        error = std::string("libmodbus: ") + modbus_strerror(errno);
        return false;
    }
    modbus_set_socket(ctx_, theirs_);
    // libmodbus sleeps for the response timeout before some exception replies; keep it short.
    modbus_set_response_timeout(ctx_, 0, 30000);
    modbus_set_byte_timeout(ctx_, 0, 20000);
    SetAddress(address);
    return true;
}

void ModbusSlave::SetAddress(std::uint8_t address) {
    address_ = address;
    modbus_set_slave(ctx_, LibmodbusStation);
}

void ModbusSlave::Drain(int fd) {
    std::uint8_t buf[512];
    while (::recv(fd, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

bool ModbusSlave::Receive(const ByteArray& frame, ByteArray& request) {
    if (frame.empty() || (frame[0] != address_ && frame[0] != MODBUS_BROADCAST_ADDRESS))
        return false; // libmodbus would take the next frame for that station's reply
    // The trailer is checked before the station byte is swapped, which makes it anew.
    if (frame.size() < 4 || !CheckCRC(frame, static_cast<int>(frame.size()))) return false;
    const ByteArray own = frame[0] == MODBUS_BROADCAST_ADDRESS ? frame : WithStation(frame, LibmodbusStation);
    if (::send(ours_, own.data(), own.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(own.size())) return false;
    std::uint8_t req[MODBUS_RTU_MAX_ADU_LENGTH];
    const int rc = modbus_receive(ctx_, req);
    // A frame longer than its function code says leaves bytes behind; they belong to no request.
    Drain(theirs_);
    // The gap delimits a frame: one longer than its request is corrupt, whatever its first bytes say.
    if (rc <= 0 || static_cast<std::size_t>(rc) != frame.size()) return false;
    request.assign(req, req + rc);
    request[0] = frame[0];
    return true;
}

void ModbusSlave::Load(std::uint16_t first, const std::vector<std::uint16_t>& values) {
    for (std::size_t i = 0; i < values.size() && first + i < MappedRegisters; ++i)
        map_->tab_registers[first + i] = values[i];
}

ByteArray ModbusSlave::AsOwn(const ByteArray& request) const {
    ByteArray copy = request;
    copy[0] = LibmodbusStation;
    return copy;
}

ByteArray ModbusSlave::Collect() {
    ByteArray out;
    std::uint8_t buf[512];
    ssize_t n;
    while ((n = ::recv(ours_, buf, sizeof buf, MSG_DONTWAIT)) > 0)
        out.insert(out.end(), buf, buf + n);
    return out;
}

ByteArray ModbusSlave::Reply(const ByteArray& request) {
    const ByteArray own = AsOwn(request);
    modbus_reply(ctx_, own.data(), static_cast<int>(own.size()), map_);
    return WithStation(Collect(), address_);
}

ByteArray ModbusSlave::ReplyException(const ByteArray& request, std::uint8_t code) {
    const ByteArray own = AsOwn(request);
    modbus_reply_exception(ctx_, own.data(), code);
    return WithStation(Collect(), address_);
}

} // namespace tk86::sim
