// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/socketlink.h"

#include "cli/stopsignal.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tk86::cli {
namespace {

using Clock = std::chrono::steady_clock;

// Outcome of walking the address list. A non-negative fd is an open, connected socket that the
// caller must take over; with fd at -1, error and timedOut say why. An empty list leaves both at
// their defaults.
struct Connected {
    int fd = -1;
    int error = 0;         // of the last address tried
    bool timedOut = false; // no address answered in time
};

// Waits for a connection under way: 0 when made, else its error (ETIMEDOUT after the deadline, EINTR
// after a stop signal).
int AwaitConnection(int fd, Clock::time_point deadline) {
    for (;;) {
        // Worked out afresh on each turn, so a poll that a signal cut short does not stretch the
        // deadline. The cast drops fractions: with 0.9 ms left the count is 0 and the wait ends as
        // timed out.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return ETIMEDOUT;
        pollfd fds[2] = {{fd, POLLOUT, 0}, {StopFd(), POLLIN, 0}};
        // The stop pipe is watched as well, so a signal wakes the wait at once. Without a pipe
        // StopFd() is -1 and only the socket is polled.
        const int n = ::poll(fds, StopFd() >= 0 ? 2 : 1, static_cast<int>(left));
        // Tested before the socket's own result: a stop wins even over a connection completed in
        // the same moment.
        if (StopRequested()) return EINTR;
        if (n < 0 && errno != EINTR) return errno;
        if (n > 0 && fds[0].revents) {
            int error = 0;
            socklen_t size = sizeof error;
            // Becoming ready only says that the attempt is over. SO_ERROR says how it ended: 0
            // when connected, otherwise the reason, such as ECONNREFUSED.
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return errno;
            return error;
        }
    }
}

// Tries each address of the host in turn, all within the one deadline.
Connected Connect(const addrinfo* list, Clock::time_point deadline) {
    Connected c;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        // Non-blocking, so connect() returns at once with EINPROGRESS and the waiting is done
        // under the deadline. The socket stays that way afterwards, which is why SendBytes has to
        // handle EAGAIN.
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            c.error = errno;
            continue;
        }
        int error = ::connect(fd, a->ai_addr, a->ai_addrlen) == 0 ? 0 : errno;
        if (error == EINPROGRESS) error = AwaitConnection(fd, deadline);
        if (error == 0) {
            c.fd = fd;
            return c;
        }
        ::close(fd);
        c.error = error;
        if (error == ETIMEDOUT) c.timedOut = true;
        // A refusal moves on to the next address, but after a stop or past the deadline the rest
        // of the list is left untried.
        if (error == EINTR || Clock::now() >= deadline) break;
    }
    return c;
}

} // namespace

std::unique_ptr<SocketLink> SocketLink::Open(const PortTarget& port, OpenResult& result) {
    // Fills result and returns nullptr, which becomes the empty unique_ptr, so each failure is a
    // single return statement.
    const auto failed = [&](const QString& why) {
        result = {OpenFault::Other, QStringLiteral("cannot connect to %1: %2").arg(port.text, why)};
        return nullptr;
    };
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // The port is passed as digits, so no service name has to be looked up.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* list = nullptr;
    const QByteArray host = port.address.host.toUtf8();
    const QByteArray service = QByteArray::number(port.address.port);
    const int looked = ::getaddrinfo(host.constData(), service.constData(), &hints, &list);
    if (looked != 0) {
        if (looked == EAI_NONAME || looked == EAI_NODATA || looked == EAI_FAIL)
            return failed(QStringLiteral("unknown host %1").arg(port.address.host));
        return failed(QStringLiteral("cannot look up %1 (%2)").arg(port.address.host, gai_strerror(looked)));
    }
    // One deadline for the whole list, set once the lookup has returned: three addresses share the
    // 3000 ms, they do not get 3000 ms each.
    const Connected c = Connect(list, Clock::now() + std::chrono::milliseconds(ConnectTimeoutMs));
    ::freeaddrinfo(list);
    if (c.fd < 0) {
        // Asked before timedOut, which stays set from an earlier address even when a later attempt
        // was interrupted.
        if (c.error == EINTR) return failed(QStringLiteral("interrupted"));
        if (c.timedOut)
            return failed(QStringLiteral("no answer within %1 s (timed out)").arg(ConnectTimeoutMs / 1000));
        if (c.error == ECONNREFUSED)
            return failed(QStringLiteral("connection refused (nothing listens there)"));
        return failed(QString::fromLocal8Bit(strerror(c.error)).toLower());
    }
    // Each request is one small write that waits for its reply: nothing gains from being held back.
    const int on = 1;
    ::setsockopt(c.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    result = {};
    return std::unique_ptr<SocketLink>(new SocketLink(c.fd, port.kind == PortKind::ModbusTcp));
}

SocketLink::~SocketLink() {
    if (fd_ >= 0) ::close(fd_);
}

bool SocketLink::Readable(short revents) const {
    // A hang-up or an error counts as readable too: the read that follows meets it in recv(), and
    // Receive then records the loss.
    return (revents & (POLLIN | POLLHUP | POLLERR)) != 0;
}

double SocketLink::CharacterMicros() const {
    // The qualifier is needed: inside this member the bare name would find the member itself, not
    // the free function with three arguments.
    return cli::CharacterMicros(9600, 'N', 1);
}

// An error of 0 stands for a connection the other end closed. Once lost_ is set, SendBytes and
// Receive return without touching the socket, and nothing here clears it again.
void SocketLink::Lose(int error) {
    lost_ = true;
    lostError_ = error;
}

bool SocketLink::Send(const ByteArray& frame) {
    return SendBytes(modbusTcp_ ? mbap_.Request(frame) : frame);
}

bool SocketLink::SendBytes(const ByteArray& bytes) {
    if (lost_) return false;
    // What is left of an earlier reply must not be read as the answer to this request.
    pending_.clear();
    std::size_t done = 0;
    while (done < bytes.size()) {
        // MSG_NOSIGNAL: a connection the gateway ended is told here, not by SIGPIPE.
        const ssize_t n = ::send(fd_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
        if (n > 0) {
            // The socket may take only part of the bytes; the next turn goes on from done.
            done += static_cast<std::size_t>(n);
            continue;
        }
        // EAGAIN (no room) and EINTR are not losses: they fall through to the wait below.
        if (n < 0 && errno != EAGAIN && errno != EINTR) {
            Lose(errno == EPIPE ? 0 : errno);
            return false;
        }
        pollfd p{fd_, POLLOUT, 0};
        // Up to a second for room to write. Giving up here fails the send but does not mark the
        // connection lost.
        if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

std::size_t SocketLink::Receive(std::uint8_t* buf, std::size_t size) {
    if (lost_) return 0;
    const ssize_t n = ::recv(fd_, buf, size, MSG_DONTWAIT);
    if (n > 0) return static_cast<std::size_t>(n);
    if (n == 0)
        Lose(0);
    else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
        Lose(errno);
    return 0;
}

std::size_t SocketLink::Read(std::uint8_t* buf, std::size_t size) {
    if (!modbusTcp_) return Receive(buf, size);
    // The socket is read only when the last decoded bytes are used up. With 9 bytes pending and a
    // size of 4, three calls return 4, 4 and 1, and the call after them reads the socket again.
    if (pending_.empty()) {
        // A few reads at a time: a flood is cut off by the master's own limit, not read whole here.
        std::uint8_t raw[512];
        std::size_t n;
        // At most 8 reads of 512 bytes, 4096 in all, for each call.
        for (int reads = 0; reads < 8 && (n = Receive(raw, sizeof raw)) > 0; ++reads)
            mbap_.Feed(raw, n);
        pending_ = mbap_.TakeRtu();
    }
    const std::size_t n = std::min(size, pending_.size());
    std::copy_n(pending_.begin(), n, buf);
    pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(n));
    return n;
}

std::vector<int> SocketLink::TakeStaleStations() {
    return mbap_.TakeStale();
}

} // namespace tk86::cli
