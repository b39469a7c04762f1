// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/netserver.h"

#include "codec/hexframe.h"
#include "sim/answer.h"
#include "sim/pacer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tk86::sim {

// Serves one register model to one network client at a time from a single loop. Listen must
// succeed before Run, which waits for a wake-up, a new client, client data, the end of a frame or
// the next noise. RTU bytes go through ReadRtu into the framer, and a finished frame through
// ServeRtu, AnswerRtu and SendRtu; ServeModbusTcp handles a Modbus TCP request by itself. Both
// ways apply requests to the same model and work in the faults. A descriptor of -1 means no client
// or no listener. Options, model and stop flag are held by reference and must outlive the server.
NetServer::NetServer(const Options& options, RegisterModel& model, const volatile std::sig_atomic_t& stop,
                     int wakeFd)
    : options_(options), model_(model), stop_(stop), wakeFd_(wakeFd), rng_(std::random_device{}()),
      startMicros_(NowMicros()) {
    framer_.SetCharacterMicros(CharacterMicros(model_.ActiveLine()));
}

NetServer::~NetServer() {
    if (client_ >= 0) ::close(client_);
    if (listen_ >= 0) ::close(listen_);
}

// Counts from the construction of the server; a restart of the module by register write does not
// set it back.
std::int64_t NetServer::ModelMs() const {
    return (NowMicros() - startMicros_) / 1000;
}

void NetServer::Log(const char* what, const ByteArray& bytes) const {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: %s %s\n", what, GetHEXString(bytes).c_str());
}

bool NetServer::Listen(std::string& error) {
    std::string slaveError;
    if (!rtu_.Init(options_.address, slaveError) || !tcp_.Init(slaveError)) {
        error = slaveError;
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(options_.listen.port);
    if (const int rc = ::getaddrinfo(options_.listen.host.c_str(), port.c_str(), &hints, &found); rc != 0) {
        error = options_.listen.host + ": " + ::gai_strerror(rc);
        return false;
    }
    std::string why = "no address to listen on";
    // Stops at the first address that can be bound; if none can, why holds the last bind or listen
    // error.
    for (addrinfo* a = found; a && listen_ < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) continue;
        // Lets a new run bind the port while connections of an earlier one still linger in
        // TIME_WAIT.
        const int on = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, 4) == 0) {
            listen_ = fd;
        } else {
            // Read before close, which may change errno.
            why = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (listen_ < 0) {
        error = "cannot listen on " + options_.listen.host + ":" + port + ": " + why;
        return false;
    }
    // The port as bound (a free one for port 0), the address as numbers.
    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    char host[NI_MAXHOST] = "", service[NI_MAXSERV] = "";
    ::getsockname(listen_, reinterpret_cast<sockaddr*>(&bound), &length);
    ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), length, host, sizeof host, service, sizeof service,
                  NI_NUMERICHOST | NI_NUMERICSERV);
    // An IPv6 address has colons of its own, so brackets keep it apart from the port.
    const bool v6 = std::strchr(host, ':') != nullptr;
    address_ = std::string(SchemeOf(options_.transport)) + "://" + (v6 ? "[" : "") + host + (v6 ? "]" : "") +
               ":" + service;
    return true;
}

void NetServer::Run() {
    std::uniform_int_distribution<int> noiseGap(NoiseMinGapMs, NoiseMaxGapMs);
    const bool noise = options_.faults.Has(Fault::Noise) && options_.transport == Transport::RtuOverTcp;
    // Otherwise the time stays 0, which the loop takes as no noise planned.
    if (noise) nextNoiseMicros_ = NowMicros() + noiseGap(rng_) * 1000LL;
    while (!stop_) {
        const std::int64_t now = NowMicros();
        // -1 stands for no deadline: bound then stays null and ppoll waits until a descriptor is
        // ready or a signal comes.
        std::int64_t wake = -1;
        if (framer_.Collecting()) wake = framer_.DueMicros();
        if (client_ >= 0 && nextNoiseMicros_ > 0 && (wake < 0 || nextNoiseMicros_ < wake))
            wake = nextNoiseMicros_;
        timespec timeout{};
        const timespec* bound = nullptr;
        if (wake >= 0) {
            // A deadline already past gives 0, so ppoll returns at once; it would refuse a
            // negative time. With 2500000 microseconds left the timeout is 2 s and 500000000 ns.
            const std::int64_t left = std::max<std::int64_t>(0, wake - now);
            timeout.tv_sec = static_cast<time_t>(left / 1000000);
            timeout.tv_nsec = static_cast<long>(left % 1000000) * 1000;
            bound = &timeout;
        }
        // A vanished gateway listens no more; it only waits for the signal that ends it.
        pollfd fds[3] = {{wakeFd_, POLLIN, 0}, {listen_, POLLIN, 0}, {client_, POLLIN, 0}};
        // poll skips negative descriptors, so an absent client or listener needs no special case.
        // wakeFd_ is only watched, not read: it ends the wait so that stop_ is tested again.
        const int r = ::ppoll(fds, 3, bound, nullptr);
        if (r < 0 && errno != EINTR) break;
        if (fds[1].revents & POLLIN) Accept();
        // Hang-up and error lead to a read as well, since it is the read that reports the close
        // and drops the client.
        if (client_ >= 0 && (fds[2].revents & (POLLIN | POLLHUP | POLLERR))) {
            if (options_.transport == Transport::ModbusTcp)
                ServeModbusTcp();
            else
                ReadRtu();
        }
        ByteArray frame;
        // Take comes first in the condition so that a finished frame leaves the framer even when
        // no client is there.
        if (framer_.Take(NowMicros(), frame) && client_ >= 0) ServeRtu(frame);
        // Noise that falls due while a request is coming in waits until the frame is complete.
        if (client_ >= 0 && nextNoiseMicros_ > 0 && NowMicros() >= nextNoiseMicros_ &&
            !framer_.Collecting()) {
            SendNoise();
            nextNoiseMicros_ = NowMicros() + noiseGap(rng_) * 1000LL;
        }
    }
}

void NetServer::Accept() {
    const int fd = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) return;
    // One client at a time, the newest: a client that reconnects is never shut out by its own old
    // connection, which it may have lost without the close reaching here.
    DropClient("a new client takes its place");
    const int on = 1;
    // Each byte leaves as the module's line delivers it, not held back to be joined by the next.
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    // Non-blocking for RTU: the loop in Flood that empties the socket relies on read failing when
    // nothing is left.
    if (options_.transport == Transport::RtuOverTcp) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    // Set only after DropClient, which would otherwise close the new connection instead of the old
    // one.
    client_ = fd;
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: client connected\n");
}

void NetServer::DropClient(const char* why) {
    // Does nothing without a client, so callers such as Accept and Vanish need not test first.
    if (client_ < 0) return;
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: client gone (%s)\n", why);
    ::close(client_);
    client_ = -1;
    ByteArray rest;
    // A time 1000 s ahead is past the end of any frame being collected, so the old client's bytes
    // are taken out and cannot join the next client's first request.
    framer_.Take(NowMicros() + 1000000000LL, rest); // a frame cut by the close is no request
}

void NetServer::ReadRtu() {
    // A longer burst stays in the socket, and the next ppoll reports it again.
    std::uint8_t buf[512];
    const ssize_t n = ::read(client_, buf, sizeof buf);
    if (n > 0)
        framer_.Add(buf, static_cast<std::size_t>(n), NowMicros());
    else if (n == 0)
        DropClient("closed");
    else if (errno != EAGAIN && errno != EINTR)
        DropClient(std::strerror(errno));
}

void NetServer::ServeRtu(const ByteArray& frame) {
    Log("heard", frame);
    ByteArray request;
    if (!rtu_.Receive(frame, request)) return; // another station's frame, or a broken one
    // Taken before the answer is built, so the time spent on that counts towards the turnaround.
    const std::int64_t heardAt = NowMicros();
    // Copied before the request is applied: a restart may change the active line, but its own
    // reply still goes out at the old pace.
    const LineSettings line = model_.ActiveLine();
    ByteArray reply = AnswerRtu(request);
    // Done after the reply is built, so the answer to a restart still carries the old station
    // address.
    rtu_.SetAddress(model_.ActiveAddress()); // a restart may have changed it
    framer_.SetCharacterMicros(CharacterMicros(model_.ActiveLine()));
    // A muted request has already been applied: a write takes effect although no reply comes.
    if (reply.empty() || options_.faults.Has(Fault::Mute)) return;
    SleepUntilMicros(heardAt + Framer::TurnaroundMicros(CharacterMicros(line)));
    // The flood stands in for one reply only; later requests are answered as usual.
    if (options_.faults.Has(Fault::Flood) && !flooded_) {
        flooded_ = true;
        Flood();
        return;
    }
    if (options_.faults.Has(Fault::BadCrc)) CorruptTrailer(reply);
    SendRtu(std::move(reply), line);
}

ByteArray NetServer::AnswerRtu(const ByteArray& request) {
    // The request does not reach the model, so a write changes nothing under this fault.
    if (options_.faults.Has(Fault::Exception)) return rtu_.ReplyException(request, Exception::IllegalAddress);
    // The PDU lies between the station address and the trailer.
    const std::size_t pdu = request.size() >= 3 ? request.size() - 3 : 0;
    // An 8-byte read request has a 5-byte PDU: the address byte and two CRC bytes fall away.
    const RequestOutcome outcome = ApplyRequest(model_, request.data() + 1, pdu, ModelMs());
    if (outcome.exception != Exception::None) return rtu_.ReplyException(request, outcome.exception);
    // Must come before Reply, which takes a read's values from libmodbus's registers and not from
    // the model.
    if (outcome.read) rtu_.Load(outcome.first, outcome.values);
    return rtu_.Reply(request);
}

// At the pace the module's line delivers the reply to the gateway, which passes on each byte.
void NetServer::SendRtu(ByteArray reply, const LineSettings& line) {
    PaceRules rules;
    rules.characterMicros = CharacterMicros(line);
    if (options_.faults.Has(Fault::Slow)) {
        rules.pauseAfter = SlowSplitPoint(reply.size());
        rules.pauseMs = SlowPauseMs;
    }
    Log("sent", reply);
    if (WritePaced(client_, reply, rules, stop_) == WriteResult::Failed) DropClient("write failed");
    // Muted and flooded requests return before this point and so do not count as the first reply
    // that Vanish waits for.
    ++replies_;
    if (options_.faults.Has(Fault::Vanish) && replies_ == 1) Vanish();
}

void NetServer::ServeModbusTcp() {
    ByteArray adu;
    const ModbusTcpSlave::Got got = tcp_.Receive(client_, adu);
    if (got == ModbusTcpSlave::Got::Closed) {
        DropClient("closed, or no Modbus TCP");
        return;
    }
    // Anything else leaves the connection open for the next event.
    if (got != ModbusTcpSlave::Got::Request) return;
    Log("heard", adu);
    // The unit id picks the station on the gateway's line: another station is not there to answer.
    const std::uint8_t unit = adu[MbapLength - 1];
    // Silence rather than an exception, so the client runs into its timeout. Unit 0 is accepted as
    // well and answered.
    if (unit != model_.ActiveAddress() && unit != 0) return;
    if (options_.faults.Has(Fault::Mute)) {
        // Applied with its outcome dropped, so a muted write still takes effect, as it does over
        // RTU.
        ApplyRequest(model_, adu.data() + MbapLength, adu.size() - MbapLength, ModelMs());
        return;
    }
    if (options_.faults.Has(Fault::Exception)) {
        tcp_.ReplyException(client_, adu, Exception::IllegalAddress);
    } else {
        const RequestOutcome outcome =
            ApplyRequest(model_, adu.data() + MbapLength, adu.size() - MbapLength, ModelMs());
        if (outcome.exception != Exception::None) {
            tcp_.ReplyException(client_, adu, outcome.exception);
        } else {
            if (outcome.read) tcp_.Load(outcome.first, outcome.values);
            tcp_.Reply(client_, adu);
        }
    }
    // Exception replies count too, so the gateway can vanish after one.
    ++replies_;
    if (options_.faults.Has(Fault::Vanish) && replies_ == 1) Vanish();
}

void NetServer::SendNoise() {
    std::uniform_int_distribution<int> count(NoiseMinBytes, NoiseMaxBytes);
    const ByteArray noise = RandomBytes(rng_, static_cast<std::size_t>(count(rng_)));
    Log("noise", noise);
    // The result is not looked at: a lost client shows when Run next reads from it.
    WritePaced(client_, noise, {CharacterMicros(model_.ActiveLine()), 0, 0}, stop_, 0);
}

void NetServer::Flood() {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: flooding %zu bytes\n", FloodBytes);
    const ByteArray noise = RandomBytes(rng_, FloodBytes);
    if (WritePaced(client_, noise, {}, stop_) == WriteResult::Failed) {
        DropClient("write failed");
        return;
    }
    // Whatever was asked meanwhile went unheard under the flood.
    std::uint8_t buf[512];
    // Also ends on a close, which ReadRtu then meets again and handles by dropping the client.
    while (::read(client_, buf, sizeof buf) > 0) {
    }
}

// The gateway goes away after its first reply has left: the connection ends and nobody listens any
// more, as when its power is cut.
void NetServer::Vanish() {
    if (options_.verbose) std::fprintf(stderr, "tk86-sim: vanishing\n");
    DropClient("vanished");
    if (listen_ >= 0) ::close(listen_);
    // Makes ppoll skip the listener and keeps the destructor from closing the same number twice.
    listen_ = -1;
}

} // namespace tk86::sim
