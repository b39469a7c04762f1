// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/tcpsio.h"

#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/Global.h"
#include "serial/netport.h"
#include "serial/portlinks.h"
#include "serial/portmap.h"
#include "serial/tcpsocket.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <set>
#include <vector>

namespace tk86 {

namespace {

constexpr std::uint32_t kDefaultWriteTimeout = 1000;

enum class Phase { Idle, Connecting, Connected, Lost };

void Tell(const QString& path, const QString& why) {
    std::fprintf(stderr, "tk86: %s: %s\n", qUtf8Printable(path), qUtf8Printable(why));
}

} // namespace

struct TcpSerialLib::Handle {
    int port = 0;
    QString path;
    NetAddress address;
    Phase phase = Phase::Idle;
    std::unique_ptr<TcpSocket> sock;
    // This layer's connections to the socket, cut once the port is lost or closed.
    std::vector<QMetaObject::Connection> listening;
    std::unique_ptr<Timer> connectTimer;
    // Arrived bytes not read yet, in arrival order, at most InputQueueBytes (also what had arrived
    // when the connection was lost).
    QByteArray in;
    std::uint32_t writeTimeout = kDefaultWriteTimeout;
    int rate = 0; // the rate last given, for the write timeouts: the gateway's line is its own
};

TcpSerialLib::TcpSerialLib() {
    Global::InitTables();
}

TcpSerialLib::~TcpSerialLib() {
    for (auto& [port, h] : handles_)
        StopListening(*h);
}

void TcpSerialLib::StopListening(Handle& h) {
    for (const auto& c : h.listening)
        QObject::disconnect(c);
    h.listening.clear();
}

TcpSerialLib::Handle* TcpSerialLib::Use(int port) {
    const auto it = handles_.find(port);
    if (it == handles_.end()) return nullptr;
    Handle& h = *it->second;
    if (h.phase == Phase::Idle) Start(h);
    return &h;
}

TcpSerialLib::Handle* TcpSerialLib::Live(int port) {
    Handle* h = Use(port);
    return h && h->phase != Phase::Lost ? h : nullptr;
}

bool TcpSerialLib::IsLost(int port) const {
    const auto it = handles_.find(port);
    return it != handles_.end() && it->second->phase == Phase::Lost;
}

bool TcpSerialLib::IsConnected(int port) const {
    const auto it = handles_.find(port);
    return it != handles_.end() && it->second->phase == Phase::Connected;
}

int TcpSerialLib::Unread(int port) const {
    const auto it = handles_.find(port);
    if (it == handles_.end()) return 0;
    const Handle& h = *it->second;
    return static_cast<int>(h.in.size() + (h.sock ? h.sock->BytesAvailable() : 0));
}

// Moves what the socket has received into the input queue; past a full queue the newest bytes are
// dropped, as on a UART's overrun.
void TcpSerialLib::Pump(Handle& h) {
    if (!h.sock) return;
    char chunk[1024];
    for (;;) {
        const qint64 n = h.sock->Read(chunk, sizeof chunk);
        if (n <= 0) break;
        const qint64 room = InputQueueBytes - h.in.size();
        if (room > 0) h.in.append(chunk, std::min(n, room));
    }
}

void TcpSerialLib::Start(Handle& h) {
    h.phase = Phase::Connecting;
    h.sock = std::make_unique<TcpSocket>();
    TcpSocket* sock = h.sock.get();
    Handle* raw = &h;
    // The handle outlives every connection made here: they are cut before the socket goes.
    h.listening = {
        QObject::connect(sock, &TcpSocket::Connected, [this, raw] { OnConnected(*raw); }),
        QObject::connect(sock, &TcpSocket::Failed,
                         [this, raw](TcpSocket::Failure failure, const QString& why) {
                             OnFailure(*raw, static_cast<int>(failure), why);
                         }),
        QObject::connect(sock, &TcpSocket::ReadyRead, [raw] { Pump(*raw); }),
    };
    h.connectTimer.reset(CreateTimer());
    h.connectTimer->SetInterval(ConnectTimeoutMs);
    QObject::connect(h.connectTimer.get(), &Timer::Tick, [this, raw] {
        raw->connectTimer->SetEnabled(false);
        if (raw->phase == Phase::Connecting)
            Lose(*raw, LinkState::TimedOut,
                 QStringLiteral("no connection within %1 s").arg(ConnectTimeoutMs / 1000));
    });
    PortLinkStates().Set(h.port, LinkState::Connecting);
    h.connectTimer->SetEnabled(true);
    sock->Connect(h.address.host, h.address.port);
}

void TcpSerialLib::OnConnected(Handle& h) {
    if (h.phase != Phase::Connecting) return;
    h.phase = Phase::Connected;
    h.connectTimer->SetEnabled(false);
    PortLinkStates().Set(h.port, LinkState::Connected);
}

void TcpSerialLib::OnFailure(Handle& h, int failure, const QString& why) {
    if (h.phase == Phase::Lost) return;
    const bool connected = h.phase == Phase::Connected;
    switch (static_cast<TcpSocket::Failure>(failure)) {
    case TcpSocket::Failure::Refused:
        Lose(h, LinkState::Refused, QStringLiteral("connection refused"));
        return;
    case TcpSocket::Failure::HostNotFound:
        Lose(h, LinkState::HostNotFound, QStringLiteral("host not found: ") + why);
        return;
    case TcpSocket::Failure::Closed:
        Lose(h, LinkState::Dropped, why);
        return;
    case TcpSocket::Failure::Other:
        Lose(h, connected ? LinkState::Dropped : LinkState::Failed,
             (connected ? QStringLiteral("connection lost: ") : QStringLiteral("no connection: ")) + why);
        return;
    }
}

// The port is lost: nothing more goes out or comes in until sio_close. What had arrived stays for
// the reader, as a driver keeps its input queue.
void TcpSerialLib::Lose(Handle& h, LinkState state, const QString& why) {
    if (h.phase == Phase::Lost) return;
    h.phase = Phase::Lost;
    if (h.connectTimer) h.connectTimer->SetEnabled(false);
    if (h.sock) {
        Pump(h);
        StopListening(h);
        h.sock->Abort();
    }
    Tell(h.path, why);
    PortLinkStates().Set(h.port, state);
}

int TcpSerialLib::sio_open(int port) {
    const QString path = PortMap::Instance().Path(port);
    if (!IsNetworkPort(path) || handles_.count(port)) return -1;
    const auto address = ParseNetworkPort(path);
    if (!address) {
        static std::set<QString> told;
        if (told.insert(path).second)
            Tell(path, QStringLiteral("not a gateway address (tcp://HOST:PORT, the port 1 to 65535)"));
        return -1;
    }
    auto h = std::make_unique<Handle>();
    h->port = port;
    h->path = path;
    h->address = *address;
    h->in.reserve(InputQueueBytes);
    handles_[port] = std::move(h);
    return 0;
}

int TcpSerialLib::sio_close(int port) {
    const auto it = handles_.find(port);
    if (it == handles_.end()) return -1;
    StopListening(*it->second);
    if (it->second->sock) it->second->sock->Abort();
    handles_.erase(it);
    PortLinkStates().Set(port, LinkState::None);
    return 0;
}

// The gateway holds the line: the settings are taken and change nothing, the rate is kept.
int TcpSerialLib::sio_ioctl(int port, int baud, int) {
    Handle* h = Live(port);
    const int rate = Global::CodeToBaud(baud);
    if (!h || rate <= 0) return -1;
    h->rate = rate;
    return 0;
}

int TcpSerialLib::sio_flowctrl(int port, int) {
    return Live(port) ? 0 : -1;
}

int TcpSerialLib::sio_DTR(int port, int) {
    return Live(port) ? 0 : -1;
}

int TcpSerialLib::sio_RTS(int port, int) {
    return Live(port) ? 0 : -1;
}

int TcpSerialLib::sio_getbaud(int port) {
    Handle* h = Live(port);
    return h ? h->rate : -1;
}

int TcpSerialLib::sio_read(int port, std::uint8_t* buf, int len) {
    if (len < 0) return -1;
    Handle* h = Use(port);
    if (!h) return -1;
    if (h->phase != Phase::Lost) Pump(*h);
    // A lost connection: first what it had delivered, then errors.
    if (h->in.isEmpty()) return h->phase == Phase::Lost ? -1 : 0;
    const int n = static_cast<int>(std::min<qsizetype>(len, h->in.size()));
    std::memcpy(buf, h->in.constData(), static_cast<std::size_t>(n));
    h->in.remove(0, n);
    return n;
}

// While the connection is being made the bytes are queued and leave once it is up; the write never
// waits for it, so no press holds the window for a connection's time.
int TcpSerialLib::sio_write(int port, const std::uint8_t* buf, int len) {
    Handle* h = Live(port);
    if (!h || len < 0) return -1;
    if (len == 0) return 0;
    TcpSocket& sock = *h->sock;
    const qint64 queued = sock.Write(reinterpret_cast<const char*>(buf), len);
    if (queued < 0) return -1;
    if (h->phase != Phase::Connected) return static_cast<int>(queued);
    if (sock.WaitWritten(static_cast<int>(h->writeTimeout))) return static_cast<int>(queued);
    // Broken meanwhile: the socket tells why, from the event loop.
    if (!sock.IsConnected()) return -1;
    // A gateway that takes nothing for a whole write timeout is gone; what missed the timeout must
    // not reach it later, in the middle of another request.
    Lose(*h, LinkState::Failed, QStringLiteral("the gateway takes no data: the connection is given up"));
    return -1;
}

int TcpSerialLib::sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) {
    Handle* h = Live(port);
    if (!h || !timeoutMs) return -1;
    *timeoutMs = h->writeTimeout;
    return 0;
}

int TcpSerialLib::sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) {
    Handle* h = Live(port);
    if (!h) return -1;
    h->writeTimeout = timeoutMs;
    return 0;
}

int TcpSerialLib::sio_flush(int port, int func) {
    Handle* h = Live(port);
    if (!h || func < FlushInput || func > FlushBoth) return -1;
    // Bytes handed to the network cannot be called back: only the input is dropped.
    if (func != FlushOutput) {
        Pump(*h);
        h->in.clear();
    }
    return 0;
}

TcpSerialLib& SystemTcpSerialLib() {
    static TcpSerialLib lib;
    return lib;
}

} // namespace tk86
