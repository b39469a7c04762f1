// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The production serial library layer over QSerialPort, for the ports of the port map.
//
// sio_read never blocks; sio_write waits for the bytes to leave within the write timeout. Every
// arrival is moved at once from QSerialPort's bounded buffer into the port's input queue, which keeps
// up to InputQueueBytes in order and drops what comes past it, so a flood costs a bounded amount of
// memory. An open starts with the device's input and output discarded. A pseudo-terminal has no
// modem lines and keeps no parity, so there (only) those refusals count as success. A device counts
// as lost only when the system says so (hang-up, an error on its descriptor, its node gone); it is
// then closed at once and reports errors until sio_close, so a dead handle never keeps the event
// loop busy.
#include "serial/siolib.h"

#include <cstdint>
#include <map>
#include <memory>

class QSerialPort;

namespace tk86 {

class QtSerialLib final : public SerialLib {
public:
    QtSerialLib();
    ~QtSerialLib() override;
    QtSerialLib(const QtSerialLib&) = delete;
    QtSerialLib& operator=(const QtSerialLib&) = delete;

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

    // True while the port is open on a pseudo-terminal.
    bool IsPseudoTerminal(int port) const;
    // True once an open port's device has gone away (until sio_close).
    bool IsLost(int port) const;

private:
    struct Handle;
    Handle* Live(int port);
    void Lose(int port);
    void OnError(int port, int error);
    static void Pump(Handle& h);

    std::map<int, std::unique_ptr<Handle>> handles_;
};

// The process's layer for local devices (SystemSerialLib hands it the ports that are no gateways).
QtSerialLib& SystemQtSerialLib();

} // namespace tk86
