// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/tcpsocket.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSocketNotifier>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace tk86 {

namespace {

// Runs one outgoing TCP connection at a time on a non-blocking descriptor, driven by socket
// notifiers from the event loop. A numeric address is used directly and a name is resolved on a
// detached thread; the addresses found are then tried in turn until one answers. Output is
// appended to one buffer, which is sent on a write, when the socket turns writable or during a
// bounded wait. A failure closes the descriptor at once but is signalled later, and a run counter
// drops that signal if the connection was aborted meanwhile.
QString ErrnoText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// The addresses getaddrinfo found, one sockaddr_storage after the other.
QByteArray AddressList(const addrinfo* found) {
    QByteArray out;
    for (const addrinfo* a = found; a; a = a->ai_next) {
        // An address longer than sockaddr_storage would overrun the copy, so it is skipped. The
        // others are zero-padded to one size, which lets TryNext cut the list into equal records.
        if (a->ai_socktype != SOCK_STREAM || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage s{};
        std::memcpy(&s, a->ai_addr, a->ai_addrlen);
        out.append(reinterpret_cast<const char*>(&s), sizeof s);
    }
    return out;
}

// getaddrinfo's answer: 0 and the addresses, or its error code.
std::pair<int, QByteArray> Look(const QByteArray& host, const QByteArray& port, int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = flags;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.constData(), port.constData(), &hints, &found);
    if (rc != 0) return {rc, {}};
    // Copied out before freeaddrinfo releases the entries, so the result holds no pointer into
    // them.
    QByteArray list = AddressList(found);
    ::freeaddrinfo(found);
    return {0, list};
}

socklen_t LengthOf(const sockaddr_storage& s) {
    return s.ss_family == AF_INET6 ? sizeof(sockaddr_in6) : sizeof(sockaddr_in);
}

} // namespace

// A lookup on its thread reports to its socket only while that still wants it.
struct TcpSocket::Lookup {
    std::mutex mutex;
    // Null once Abort has run, which makes a late answer go nowhere. Read and cleared under the
    // mutex.
    TcpSocket* owner = nullptr;
};

TcpSocket::TcpSocket() = default;

TcpSocket::~TcpSocket() {
    Abort();
}

void TcpSocket::Connect(const QString& host, quint16 port) {
    Abort();
    // Cleared only after Abort, which sets it; left set, it would make FailLater return early and
    // no failure would be told.
    failed_ = false;
    port_ = port;
    const QByteArray name = host.toUtf8(), service = QByteArray::number(port);
    // An address needs no lookup; it is connected to from the event loop, as a name is once found.
    const auto [rc, list] = Look(name, service, AI_NUMERICHOST | AI_NUMERICSERV);
    // AI_NUMERICHOST keeps getaddrinfo from asking a name server, so the call above does not wait
    // for the network. A host name makes it return an error and goes on to the thread below.
    if (rc == 0) {
        state_ = State::Connecting;
        addresses_ = list;
        QMetaObject::invokeMethod(this, &TcpSocket::TryNext, Qt::QueuedConnection);
        return;
    }
    state_ = State::Resolving;
    lookup_ = std::make_shared<Lookup>();
    lookup_->owner = this;
    // The thread holds copies and a share of the lookup, not this: the socket may be gone before
    // getaddrinfo returns.
    std::thread([lookup = lookup_, name, service] {
        // Named, not bound: clang 14 cannot capture a structured binding in a lambda.
        const auto looked = Look(name, service, AI_NUMERICSERV | AI_ADDRCONFIG);
        const int error = looked.first;
        const QByteArray found = looked.second;
        QCoreApplication* app = QCoreApplication::instance();
        if (!app) return;
        // Posted to the application object, so the owner is looked up and called on that object's
        // thread and not on this one.
        QMetaObject::invokeMethod(
            app,
            [lookup, error, found] {
                TcpSocket* owner = nullptr;
                {
                    const std::lock_guard<std::mutex> hold(lookup->mutex);
                    owner = lookup->owner;
                }
                if (owner) owner->Resolved(error, found);
            },
            Qt::QueuedConnection);
    }).detach();
}

void TcpSocket::Resolved(int error, const QByteArray& addresses) {
    if (state_ != State::Resolving) return;
    if (error != 0 || addresses.isEmpty()) {
        // A lookup can succeed and still leave no usable address; error is 0 then, and EAI_NONAME
        // supplies the text.
        FailLater(Failure::HostNotFound, QString::fromLocal8Bit(::gai_strerror(error ? error : EAI_NONAME)));
        return;
    }
    state_ = State::Connecting;
    addresses_ = addresses;
    TryNext();
}

// Connects to the next address found; every failure moves on to the one after.
void TcpSocket::TryNext() {
    if (state_ != State::Connecting) return;
    while (!addresses_.isEmpty()) {
        sockaddr_storage s{};
        std::memcpy(&s, addresses_.constData(), sizeof s);
        // Taken off the list before the attempt, so a failure moves on to the following address.
        addresses_.remove(0, sizeof s);
        if (s.ss_family == AF_INET6)
            reinterpret_cast<sockaddr_in6&>(s).sin6_port = htons(port_);
        else
            reinterpret_cast<sockaddr_in&>(s).sin_port = htons(port_);
        fd_ = ::socket(s.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd_ < 0) {
            lastError_ = errno;
            continue;
        }
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&s), LengthOf(s)) == 0 || errno == EINPROGRESS) {
            // Done, or under way: the socket turns writable either way.
            writable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Write);
            connect(writable_.get(), &QSocketNotifier::activated, this, &TcpSocket::OnWritable);
            return;
        }
        lastError_ = errno;
        CloseDescriptor();
    }
    // No address is left, and the last error alone decides: if the first address was unreachable
    // and the second refused, Refused is told.
    if (lastError_ == ECONNREFUSED)
        FailLater(Failure::Refused, ErrnoText(lastError_));
    else
        FailLater(Failure::Other, ErrnoText(lastError_ ? lastError_ : EHOSTUNREACH));
}

void TcpSocket::OnWritable() {
    if (state_ == State::Connected) {
        // Flush comes first because its failure destroys the notifier. With nothing left to send
        // the notifier is turned off, or a writable socket would keep waking the event loop.
        if (Flush() && out_.isEmpty()) writable_->setEnabled(false);
        return;
    }
    if (state_ != State::Connecting) return;
    int error = 0;
    socklen_t length = sizeof error;
    // The socket turns writable when a connect fails as well as when it succeeds; SO_ERROR tells
    // which.
    if (::getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &length) != 0) error = errno;
    if (error != 0) {
        lastError_ = error;
        CloseDescriptor();
        TryNext();
        return;
    }
    state_ = State::Connected;
    // A request is a few bytes that must leave at once, not wait to be joined by more.
    const int on = 1;
    ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    writable_->setEnabled(false);
    readable_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    connect(readable_.get(), &QSocketNotifier::activated, this, &TcpSocket::OnReadable);
    // What Write queued before the connection was up leaves here, ahead of the Connected signal.
    // If sending fails, Failed is already queued and Connected is not emitted.
    if (!Flush()) return;
    if (!out_.isEmpty()) writable_->setEnabled(true);
    emit Connected();
}

void TcpSocket::OnReadable() {
    if (state_ == State::Connected) emit ReadyRead();
}

qint64 TcpSocket::Read(char* data, qint64 max) {
    if (state_ != State::Connected || max <= 0) return 0;
    for (;;) {
        const ssize_t n = ::recv(fd_, data, static_cast<std::size_t>(max), MSG_DONTWAIT);
        if (n > 0) return n;
        // As max is above 0 here, 0 from recv means that the peer has ended the stream.
        if (n == 0) {
            FailLater(Failure::Closed, QStringLiteral("the gateway closed the connection"));
            return 0;
        }
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            FailLater(Failure::Closed, QStringLiteral("connection lost: ") + ErrnoText(errno));
        return 0;
    }
}

qint64 TcpSocket::BytesAvailable() const {
    int n = 0;
    if (state_ != State::Connected || ::ioctl(fd_, FIONREAD, &n) != 0) return 0;
    return n;
}

qint64 TcpSocket::Write(const char* data, qint64 size) {
    // While resolving or connecting, bytes are accepted and only queued. The size returned counts
    // what was taken into the buffer, not what has been sent.
    if (state_ == State::Closed || state_ == State::Idle || size < 0) return -1;
    out_.append(data, size);
    if (state_ == State::Connected && !Flush()) return -1;
    return size;
}

// Sends what the connection takes without waiting; the rest waits for the socket to turn writable.
bool TcpSocket::Flush() {
    while (!out_.isEmpty()) {
        // MSG_NOSIGNAL turns a write to a broken connection into an EPIPE error; the SIGPIPE
        // raised otherwise ends the process by default.
        const ssize_t n = ::send(fd_, out_.constData(), static_cast<std::size_t>(out_.size()), MSG_NOSIGNAL);
        if (n > 0) {
            // send may take only a part: if 120 of 300 bytes go, the other 180 move to the front
            // for the next round.
            out_.remove(0, n);
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            writable_->setEnabled(true);
            // True says that the connection still stands, not that the buffer is empty; callers
            // look at out_ for that.
            return true;
        }
        FailLater(Failure::Closed, QStringLiteral("connection lost: ") + ErrnoText(n < 0 ? errno : EPIPE));
        return false;
    }
    return true;
}

bool TcpSocket::WaitWritten(int ms) {
    QElapsedTimer clock;
    clock.start();
    // Sending is tried at least once, even with ms at 0. After that poll sleeps for the time left
    // at most: with ms 1000 and 400 elapsed, 600.
    while (state_ == State::Connected && Flush() && !out_.isEmpty()) {
        const qint64 left = ms - clock.elapsed();
        if (left <= 0) break;
        pollfd p{fd_, POLLOUT, 0};
        ::poll(&p, 1, static_cast<int>(left));
    }
    return state_ == State::Connected && out_.isEmpty();
}

// Closed now, told from the event loop: the caller may be in the middle of a read or a write.
void TcpSocket::FailLater(Failure failure, const QString& why) {
    if (failed_) return;
    failed_ = true;
    CloseDescriptor();
    state_ = State::Closed;
    QMetaObject::invokeMethod(
        this,
        [this, failure, why, run = run_] {
            // run is the counter's value at the failure: if it was 4 and Abort has since made it
            // 5, the signal is dropped.
            if (run == run_) emit Failed(failure, why);
        },
        Qt::QueuedConnection);
}

void TcpSocket::CloseDescriptor() {
    // The notifiers go before the descriptor is closed, since the system may give its number to
    // another file at once.
    readable_.reset();
    writable_.reset();
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

void TcpSocket::Abort() {
    ++run_; // what this run still had to tell is not told
    if (lookup_) {
        const std::lock_guard<std::mutex> hold(lookup_->mutex);
        lookup_->owner = nullptr;
    }
    // Released after the guard's block has ended, as this may be the last share and a mutex must
    // not be destroyed while locked.
    lookup_.reset();
    CloseDescriptor();
    addresses_.clear();
    out_.clear();
    state_ = State::Closed;
    failed_ = true;
}

} // namespace tk86
