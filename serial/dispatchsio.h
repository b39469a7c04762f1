// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial library layer that cComm sees: each port goes to the backend its path calls for, the
// local devices' (QSerialPort) or the gateways' (tcp://, over TCP). A port keeps the backend that
// opened it until it is closed.
#include "serial/siolib.h"

#include <functional>
#include <map>

namespace tk86 {

class DispatchSerialLib final : public SerialLib {
public:
    // True when a port goes to the network backend.
    using IsNetworkPortNumber = std::function<bool(int port)>;

    DispatchSerialLib(SerialLib& serial, SerialLib& network, IsNetworkPortNumber isNetwork);

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int baud, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_read(int port, std::uint8_t* buf, int len) override;
    int sio_write(int port, const std::uint8_t* buf, int len) override;
    int sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) override;
    int sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) override;
    int sio_flush(int port, int func) override;

private:
    SerialLib& For(int port);

    SerialLib& serial_;
    SerialLib& network_;
    IsNetworkPortNumber isNetwork_;
    std::map<int, SerialLib*> open_;
};

} // namespace tk86
