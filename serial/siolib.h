// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial library layer: the operations cComm calls, with the vendor library's conventions.
// Ports are numbered from 1; every result is a signed 32-bit integer, 0 meaning success unless said
// otherwise. Production implements it over QSerialPort (qtsio.h) and over TCP for gateways
// (tcpsio.h); tests use a recording fake.
#include <cstdint>

namespace tk86 {

class SerialLib {
public:
    virtual ~SerialLib() = default;

    // 0 means opened; anything else is a failure.
    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    // baud: a baud code of Global; mode: parity | data bits | stop bits codes. 0 means success.
    virtual int sio_ioctl(int port, int baud, int mode) = 0;
    // mode: 3 for hardware flow control, OR 12 for software flow control. 0 means success.
    virtual int sio_flowctrl(int port, int mode) = 0;
    // 1 raises the line, 0 lowers it. 0 means success.
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    // The port's current rate in bit/s (0 or less when unknown).
    virtual int sio_getbaud(int port) = 0;
    // Never blocks: copies up to len bytes that have arrived; 0 when nothing, negative on error.
    virtual int sio_read(int port, std::uint8_t* buf, int len) = 0;
    // Writes synchronously within the write timeout: the count written, or negative on error.
    virtual int sio_write(int port, const std::uint8_t* buf, int len) = 0;
    virtual int sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) = 0;
    virtual int sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) = 0;
    // Discards what the port holds: func FlushInput, FlushOutput or FlushBoth. Input means every
    // byte that has arrived and is not read yet, in the layer, the driver and the system. 0 means
    // success.
    virtual int sio_flush(int port, int func) = 0;
};

// sio_flush's func codes.
inline constexpr int FlushInput = 0;
inline constexpr int FlushOutput = 1;
inline constexpr int FlushBoth = 2;

// The most arrived bytes a port keeps unread, as many as cComm's receive buffer holds. Bytes that
// arrive while that many wait are dropped, the newest, as on a UART's overrun: what came first
// stays whole and in order.
inline constexpr int InputQueueBytes = 20480;

// The production layer of this process: each port of the port map goes to the local devices' layer
// over QSerialPort (qtsio.h) or, for a gateway entry, to the layer over TCP (tcpsio.h).
SerialLib& SystemSerialLib();

} // namespace tk86
