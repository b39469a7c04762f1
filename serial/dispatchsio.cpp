// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/dispatchsio.h"

#include "serial/netport.h"
#include "serial/portmap.h"
#include "serial/qtsio.h"
#include "serial/tcpsio.h"

namespace tk86 {

// Routes each serial call to one of two backends by port number and hands back that backend's
// result unchanged. For makes the choice for all of them, and only sio_open and sio_close change
// the record it consults first. Both backends are held by reference, so they must outlive this
// object.
DispatchSerialLib::DispatchSerialLib(SerialLib& serial, SerialLib& network, IsNetworkPortNumber isNetwork)
    : serial_(serial), network_(network), isNetwork_(std::move(isNetwork)) {}

SerialLib& DispatchSerialLib::For(int port) {
    const auto it = open_.find(port);
    if (it != open_.end()) return *it->second;
    return isNetwork_(port) ? network_ : serial_;
}

int DispatchSerialLib::sio_open(int port) {
    SerialLib& lib = For(port);
    const int rc = lib.sio_open(port);
    // A failed open adds no record, so the choice stays with the predicate.
    if (rc == 0) open_[port] = &lib;
    return rc;
}

int DispatchSerialLib::sio_close(int port) {
    // The backend is called before the erase because For needs the record; the record goes even
    // when the close reports an error.
    const int rc = For(port).sio_close(port);
    open_.erase(port);
    return rc;
}

int DispatchSerialLib::sio_ioctl(int port, int baud, int mode) {
    return For(port).sio_ioctl(port, baud, mode);
}

int DispatchSerialLib::sio_flowctrl(int port, int mode) {
    return For(port).sio_flowctrl(port, mode);
}

int DispatchSerialLib::sio_DTR(int port, int mode) {
    return For(port).sio_DTR(port, mode);
}

int DispatchSerialLib::sio_RTS(int port, int mode) {
    return For(port).sio_RTS(port, mode);
}

int DispatchSerialLib::sio_getbaud(int port) {
    return For(port).sio_getbaud(port);
}

int DispatchSerialLib::sio_read(int port, std::uint8_t* buf, int len) {
    return For(port).sio_read(port, buf, len);
}

int DispatchSerialLib::sio_write(int port, const std::uint8_t* buf, int len) {
    return For(port).sio_write(port, buf, len);
}

int DispatchSerialLib::sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) {
    return For(port).sio_GetWriteTimeouts(port, timeoutMs);
}

int DispatchSerialLib::sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) {
    return For(port).sio_SetWriteTimeouts(port, timeoutMs);
}

int DispatchSerialLib::sio_flush(int port, int func) {
    return For(port).sio_flush(port, func);
}

SerialLib& SystemSerialLib() {
    // The lambda looks the path up at each call, so a changed port map counts at once for ports
    // without a record.
    static DispatchSerialLib lib(SystemQtSerialLib(), SystemTcpSerialLib(),
                                 [](int port) { return IsNetworkPort(PortMap::Instance().Path(port)); });
    return lib;
}

} // namespace tk86
