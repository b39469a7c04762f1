// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One TCP connection for the gateways' serial layer, on the system's sockets and Qt Core's socket
// notifiers: Qt's network library would be loaded at every start of the program, a megabyte of
// resident memory for the few who reach a module through a gateway.
//
// Nothing blocks but WaitWritten: a host name is looked up on a thread of its own, an address is
// connected to without waiting, and every outcome of Connect comes later, from the event loop
// (Connected or Failed), never from inside the call. Bytes written before the connection is up are
// queued and go out once it is. Failed comes once; the socket is closed then.
#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>

class QSocketNotifier;

namespace tk86 {

class TcpSocket : public QObject {
    Q_OBJECT
public:
    enum class Failure { Refused, HostNotFound, Closed, Other };

    TcpSocket();
    ~TcpSocket() override;
    TcpSocket(const TcpSocket&) = delete;
    TcpSocket& operator=(const TcpSocket&) = delete;

    // Starts the connection to host (a name, or an IPv4 or IPv6 address) and port.
    void Connect(const QString& host, quint16 port);
    bool IsConnected() const { return state_ == State::Connected; }
    // Closes at once; no signal follows.
    void Abort();

    // Up to max bytes received; 0 when none are waiting. A connection found ended or broken here is
    // told by Failed, after the bytes that came before it have been read.
    qint64 Read(char* data, qint64 max);
    qint64 BytesAvailable() const;
    // Queues the bytes and sends what the connection takes now; -1 once closed.
    qint64 Write(const char* data, qint64 size);
    // Bytes queued and not yet taken by the connection.
    qint64 Pending() const { return out_.size(); }
    // Sends what is queued, waiting up to ms for the connection to take it; true when all is sent.
    bool WaitWritten(int ms);

signals:
    void Connected();
    void ReadyRead();
    void Failed(tk86::TcpSocket::Failure failure, const QString& why);

private:
    enum class State { Idle, Resolving, Connecting, Connected, Closed };
    struct Lookup;

    void Resolved(int error, const QByteArray& addresses);
    void TryNext();
    void OnWritable();
    void OnReadable();
    bool Flush();
    void FailLater(Failure failure, const QString& why);
    void CloseDescriptor();

    State state_ = State::Idle;
    int fd_ = -1;
    quint16 port_ = 0;
    // The addresses not tried yet, each a sockaddr_storage.
    QByteArray addresses_;
    int lastError_ = 0;
    QByteArray out_;
    std::unique_ptr<QSocketNotifier> readable_;
    std::unique_ptr<QSocketNotifier> writable_;
    std::shared_ptr<Lookup> lookup_;
    bool failed_ = false;
    int run_ = 0; // one for each Connect and Abort
};

} // namespace tk86
