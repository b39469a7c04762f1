// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/master.h"

#include "cli/stopsignal.h"
#include "device/registers.h"
#include "device/replycheck.h"
#include "serial/openfailure.h"
#include "serial/termrate.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <modbus.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace tk86::cli {
namespace {

using Clock = std::chrono::steady_clock;

Clock::time_point After(Clock::time_point t, double micros) {
    return t + std::chrono::microseconds(static_cast<long long>(micros));
}

double MicrosBetween(Clock::time_point a, Clock::time_point b) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::microseconds>(b - a).count());
}

// How long the line stays quiet after a broadcast (plus the time of a short reply).
constexpr double BroadcastTurnaroundMicros = 100000;
// Bytes past the largest Modbus frame are no reply of the module's: the line is flooded.
constexpr std::size_t MaxReplyBytes = 256;
// After a failed request the line must be quiet this long at least (its timeout, if longer) before
// the next request, so that a late reply or the rest of a broken one answers nothing that follows.
constexpr int MinSettleMs = 100;
// A line that never goes quiet is given up on after this many settle periods.
constexpr int MaxSettlePeriods = 10;
// When the port closes after a failed request, the quiet awaited is at most this long: the program's
// end is not held up by a whole long timeout.
constexpr int MaxSettleAtCloseMs = 1000;

Outcome OutcomeOf(ReplyKind k) {
    switch (k) {
    case ReplyKind::Answered:
        return Outcome::Answered;
    case ReplyKind::NoReply:
        return Outcome::NoReply;
    case ReplyKind::Incomplete:
        return Outcome::Incomplete;
    case ReplyKind::BadCrc:
        return Outcome::BadCrc;
    case ReplyKind::WrongFunction:
        return Outcome::WrongFunction;
    case ReplyKind::ForeignStation:
        return Outcome::ForeignStation;
    case ReplyKind::WrongLength:
        return Outcome::WrongLength;
    case ReplyKind::Exception:
        return Outcome::Exception;
    }
    return Outcome::BadCrc;
}

} // namespace

double CharacterMicros(int baud, char parity, int stopBits) {
    const int bits = 1 + 8 + (parity == 'N' ? 0 : 1) + stopBits;
    return bits * 1e6 / baud;
}

Master::~Master() {
    if (ctx_) {
        // A late reply of this program's last request must not answer another program's first.
        Settle(MaxSettleAtCloseMs);
        // A broadcast's frame leaves the port before the program ends.
        if (modbus_get_socket(ctx_) >= 0) tcdrain(modbus_get_socket(ctx_));
        modbus_close(ctx_);
        modbus_free(ctx_);
    }
}

OpenResult Master::Open(const Line& line) {
    line_ = line;
    const QByteArray dev = line.device.toLocal8Bit();
    // The kernel's exclusive mode does not keep root out; lock files do: the holder's keeps this
    // program off, and this program's keeps the window and other serial programs off.
    lock_.reset();
    tk86::LockAttempt lock = tk86::TakeDeviceLock(line.device);
    if (lock.holder)
        return {OpenFault::Busy,
                QStringLiteral("cannot open %1: %2").arg(line.device, tk86::BusyReason(*lock.holder))};
    if (!lock.note.isEmpty()) std::fprintf(stderr, "tk86-cli: %s\n", qUtf8Printable(lock.note));
    lock_ = std::move(lock.lock);
    ctx_ = modbus_new_rtu(dev.constData(), line.baud, line.parity, 8, line.stopBits);
    if (!ctx_)
        return {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(errno))};
    if (modbus_connect(ctx_) != 0) {
        const int err = errno;
        modbus_free(ctx_);
        ctx_ = nullptr;
        switch (err) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return {OpenFault::Missing,
                    QStringLiteral("cannot open %1: missing (no such device)").arg(line.device)};
        case EBUSY:
            return {OpenFault::Busy,
                    QStringLiteral("cannot open %1: busy (another program has it open)").arg(line.device)};
        case EACCES:
        case EPERM:
            return {OpenFault::Permission,
                    QStringLiteral("cannot open %1: permission denied (is your user in the dialout group?)")
                        .arg(line.device)};
        case ENOTTY:
        case EINVAL:
            return {OpenFault::NotSerial,
                    QStringLiteral("cannot open %1: not a serial device").arg(line.device)};
        default:
            return {OpenFault::Other, QStringLiteral("cannot open %1: %2").arg(line.device, strerror(err))};
        }
    }
    const int fd = modbus_get_socket(ctx_);
    // Keeps other programs (not root's) off the line while this one talks on it.
    ioctl(fd, TIOCEXCL);
    if (!SetRate(line.baud)) {
        const int err = errno;
        modbus_close(ctx_);
        modbus_free(ctx_);
        ctx_ = nullptr;
        return {OpenFault::NotSerial, QStringLiteral("cannot open %1: cannot set %2 bit/s (%3)")
                                          .arg(line.device)
                                          .arg(line.baud)
                                          .arg(strerror(err))};
    }
    SetTimeoutMs(500);
    modbus_flush(ctx_);
    return {};
}

bool Master::SetRate(int baud) {
    line_.baud = baud;
    // libmodbus knows only termios's own rates; every rate is set here instead.
    if (!tk86::SetTerminalRate(modbus_get_socket(ctx_), baud)) return false;
    // A line at another rate carries nothing of the last one's traffic that could be read as a reply.
    unsettled_ = false;
    return true;
}

void Master::SetStation(int address) {
    station_ = address;
}

void Master::SetTimeoutMs(int ms) {
    timeoutMs_ = ms;
}

double Master::Character() const {
    return CharacterMicros(line_.baud, line_.parity, line_.stopBits);
}

int Master::Fd() const {
    return modbus_get_socket(ctx_);
}

void Master::QuietLine() {
    // Modbus-RTU frames are apart by at least 3.5 character times of silence.
    if (lastFrameEnd_ != Clock::time_point()) SleepUntil(After(lastFrameEnd_, 3.5 * Character()));
}

int Master::Wait(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
    const timespec t{static_cast<time_t>(left > 0 ? left / 1000000000 : 0),
                     static_cast<long>(left > 0 ? left % 1000000000 : 0)};
    pollfd fds[2] = {{Fd(), POLLIN, 0}, {StopFd(), POLLIN, 0}};
    const int n = ::ppoll(fds, StopFd() >= 0 ? 2 : 1, &t, nullptr);
    if (StopRequested()) return -1;
    return n > 0 && (fds[0].revents & POLLIN) ? 1 : 0;
}

std::size_t Master::Drain(ByteArray* into) {
    std::uint8_t buf[512];
    std::size_t total = 0;
    ssize_t n;
    while ((n = ::read(Fd(), buf, sizeof buf)) > 0) {
        total += static_cast<std::size_t>(n);
        if (into && into->size() < 4 * MaxReplyBytes) into->insert(into->end(), buf, buf + n);
    }
    return total;
}

void Master::Settle(int atMostMs) {
    if (!unsettled_ || !settle_) return;
    unsettled_ = false;
    const int quietMs = std::min(std::max(timeoutMs_, MinSettleMs), atMostMs);
    const auto quiet = std::chrono::milliseconds(quietMs);
    const auto giveUp = settleFrom_ + MaxSettlePeriods * quiet;
    auto last = settleFrom_;
    ByteArray late;
    Clock::time_point firstLate;
    while (Clock::now() < last + quiet && Clock::now() < giveUp) {
        const int w = Wait(std::min(last + quiet, giveUp));
        if (w < 0) return;
        if (w == 0) continue;
        if (late.empty()) firstLate = Clock::now();
        if (Drain(&late) > 0) last = Clock::now();
    }
    // A reply to the failed request that came after its wait: worth telling, with the remedy.
    if (!late.empty() && note_ && !failed_.empty() && late.size() >= 2 && late[0] == failed_[0] &&
        (late[1] & 0x7F) == failed_[1] && failedOutcome_ == Outcome::NoReply)
        note_(QStringLiteral("a reply came %1 ms after the request, past the wait of %2 ms, and was "
                             "dropped: give a longer --timeout")
                  .arg(static_cast<int>(MicrosBetween(failedSentAt_, firstLate) / 1000))
                  .arg(timeoutMs_));
}

Reply Master::Receive(const ByteArray& request, Clock::time_point sentAt) {
    const double ch = Character();
    // Bytes of one reply follow each other closely; a pause longer than this ends it.
    const double byteGapMicros = 50000 + 4 * ch;
    // Once the reply is whole, a frame gap (3.5 characters, and some slack for the scheduler) tells
    // whether more bytes follow it.
    const double endGapMicros = 3.5 * ch + 3000;
    ByteArray got;
    Clock::time_point lastByte;
    Reply r;
    for (;;) {
        Clock::time_point until;
        if (got.empty()) {
            until = sentAt + std::chrono::milliseconds(timeoutMs_);
        } else {
            const auto size = ReplySizeSoFar(request, got);
            until = After(lastByte, size && got.size() >= *size ? endGapMicros : byteGapMicros);
        }
        if (Clock::now() >= until || got.size() > MaxReplyBytes) break;
        const int w = Wait(until);
        if (w < 0) {
            r.outcome = Outcome::Interrupted;
            r.told.outcome = Outcome::Interrupted;
            r.detail = Words(r.told);
            unsettled_ = true;
            settleFrom_ = Clock::now();
            return r;
        }
        if (w > 0 && Drain(&got) > 0) lastByte = Clock::now();
    }
    const ReplyCheck c = CheckReply(request, got);
    r.outcome = OutcomeOf(c.kind);
    r.told = Told{r.outcome,
                  timeoutMs_,
                  static_cast<int>(c.received),
                  static_cast<int>(c.expected),
                  c.station,
                  c.function,
                  c.code,
                  c.byteCount};
    r.detail = Words(r.told);
    r.exceptionCode = c.code;
    r.station = c.station;
    // Without a reply the line has been quiet since the request's last byte left.
    lastFrameEnd_ = got.empty() ? After(sentAt, static_cast<double>(request.size()) * ch) : lastByte;
    if (r.outcome == Outcome::Answered && request[1] == Func::ReadHolding)
        for (std::size_t i = 3; i + 1 < c.frame.size() - 2; i += 2)
            r.values.push_back(static_cast<std::uint16_t>(c.frame[i] << 8 | c.frame[i + 1]));
    if (r.outcome != Outcome::Answered && r.outcome != Outcome::Exception) {
        unsettled_ = true;
        settleFrom_ = got.empty() ? Clock::now() : lastByte;
        failed_ = request;
        failedSentAt_ = sentAt;
        failedOutcome_ = r.outcome;
    }
    return r;
}

bool Master::Send(const ByteArray& frame) {
    std::size_t done = 0;
    while (done < frame.size()) {
        const ssize_t n = ::write(Fd(), frame.data() + done, frame.size() - done);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
        pollfd p{Fd(), POLLOUT, 0};
        if (::poll(&p, 1, 1000) <= 0) return false;
    }
    return true;
}

Reply Master::Transact(const ByteArray& request) {
    Reply r;
    for (int attempt = 0; attempt <= retries_; ++attempt) {
        Settle();
        QuietLine();
        // A stop signal during the waits sends nothing more.
        if (StopRequested()) {
            r = Reply{};
            r.outcome = r.told.outcome = Outcome::Interrupted;
            r.detail = Words(r.told);
            return r;
        }
        // Whatever is left on the line belongs to no request of ours.
        Drain(nullptr);
        if (!Send(request)) {
            r = Reply{};
            r.outcome = r.told.outcome = Outcome::SendFailed;
            r.detail = Words(r.told);
            lastFrameEnd_ = Clock::now();
            continue;
        }
        r = Receive(request, Clock::now());
        // An exception is the module's answer: asking again gets the same one.
        if (r.outcome == Outcome::Answered || r.outcome == Outcome::Exception ||
            r.outcome == Outcome::Interrupted)
            break;
    }
    return r;
}

Reply Master::Read(std::uint16_t reg, int count) {
    return Transact(
        profile::ReadFrame(static_cast<std::uint8_t>(station_), reg, static_cast<std::uint16_t>(count)));
}

Reply Master::Write(const profile::Write& w) {
    return Transact(profile::RequestFrame(static_cast<std::uint8_t>(station_), w));
}

bool Master::Broadcast(const profile::Write& w) {
    Settle();
    QuietLine();
    if (StopRequested()) return false;
    Drain(nullptr);
    const bool sent = Send(profile::RequestFrame(BroadcastAddress, w));
    tcdrain(Fd());
    // The turnaround delay: the modules act on a broadcast before the line carries anything else,
    // and whatever one of them says back meanwhile is dropped.
    SleepUntil(After(Clock::now(), BroadcastTurnaroundMicros + 8 * Character()));
    Drain(nullptr);
    lastFrameEnd_ = Clock::now();
    return sent;
}

ByteArray Master::Listen(int ms) {
    ByteArray got;
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        const int w = Wait(until);
        if (w < 0) break;
        if (w > 0) Drain(&got);
    }
    unsettled_ = false;
    return got;
}

} // namespace tk86::cli
