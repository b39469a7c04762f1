// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The serial library layer for ports that reach a module through a transparent serial device server:
// the port map's "tcp://HOST:PORT" entries, the RTU frames passed unchanged over a TCP connection
// (tcpsocket.h). cComm and every timing rule above it work as on a local device.
//
// The gateway holds the line settings, so the line calls (sio_ioctl, sio_flowctrl, sio_DTR, sio_RTS)
// change nothing; the rate given is kept for sio_getbaud, so the write timeouts come out as on a
// line. sio_open only checks the entry: nothing connects until the port is used (listing the ports
// opens and closes each one and never touches the network). The connection is then made without
// blocking, within ConnectTimeoutMs; a write made meanwhile waits for it within its write timeout.
// sio_read never blocks and gives what has arrived, in order, at most InputQueueBytes kept.
//
// A refused connection, a timeout, a host not found and a connection that ends make the port lost,
// as a vanished adapter is: what had arrived can still be read, then every call fails until
// sio_close. Each is told once on standard error and recorded in PortLinkStates().
#include "serial/siolib.h"

#include <cstdint>
#include <map>
#include <memory>

class QString;

namespace tk86 {

enum class LinkState;

class TcpSerialLib final : public SerialLib {
public:
    static constexpr int ConnectTimeoutMs = 3000;

    TcpSerialLib();
    ~TcpSerialLib() override;
    TcpSerialLib(const TcpSerialLib&) = delete;
    TcpSerialLib& operator=(const TcpSerialLib&) = delete;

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

    // True once the port's connection is lost (until sio_close).
    bool IsLost(int port) const;
    // True while the port's connection is up.
    bool IsConnected(int port) const;
    // Bytes that have arrived and were not read yet.
    int Unread(int port) const;

private:
    struct Handle;
    // The open port's handle, its connection started if it was not yet; null when not open.
    Handle* Use(int port);
    // Use, and null as well once the port is lost.
    Handle* Live(int port);
    void Start(Handle& h);
    void OnConnected(Handle& h);
    void OnFailure(Handle& h, int failure, const QString& why);
    void Lose(Handle& h, LinkState state, const QString& why);
    static void StopListening(Handle& h);
    static void Pump(Handle& h);

    std::map<int, std::unique_ptr<Handle>> handles_;
};

// The process's layer for network ports.
TcpSerialLib& SystemTcpSerialLib();

} // namespace tk86
