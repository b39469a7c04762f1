// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/master.h"

#include "cli/porttarget.h"
#include "cli/seriallink.h"
#include "cli/socketlink.h"
#include "cli/stopsignal.h"
#include "device/registers.h"
#include "device/replycheck.h"

#include <algorithm>
#include <chrono>
#include <poll.h>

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

} // namespace

Master::~Master() {
    if (link_) {
        // A late reply of this program's last request must not answer another program's first.
        Settle(MaxSettleAtCloseMs);
        // A broadcast's frame leaves the port before the program ends.
        link_->Flush();
    }
}

OpenResult Master::Open(const Line& line) {
    link_.reset();
    OpenResult result;
    const auto port = ParsePort(line.device);
    if (!port)
        result = {OpenFault::Other, QStringLiteral("cannot connect to %1: not tcp://HOST:PORT or "
                                                   "mbtcp://HOST[:PORT]")
                                        .arg(line.device)};
    else if (port->Gateway())
        link_ = SocketLink::Open(*port, result);
    else
        link_ = SerialLink::Open(line, result);
    return result;
}

bool Master::SetRate(int baud) {
    if (!link_->SetRate(baud)) return false;
    // A line at another rate carries nothing of the last one's traffic that could be read as a reply.
    unsettled_ = false;
    return true;
}

std::vector<int> Master::TakeLateStations() {
    return link_->TakeStaleStations();
}

void Master::SetStation(int address) {
    station_ = address;
}

void Master::SetTimeoutMs(int ms) {
    timeoutMs_ = ms;
}

double Master::Character() const {
    return link_->CharacterMicros();
}

Reply Master::Lost(std::size_t bytes) const {
    Reply r;
    r.outcome = Outcome::ConnectionLost;
    r.told.outcome = Outcome::ConnectionLost;
    r.told.bytes = static_cast<int>(bytes);
    r.told.error = link_->LostError();
    r.detail = Words(r.told);
    return r;
}

void Master::QuietLine() {
    // Modbus-RTU frames are apart by at least 3.5 character times of silence.
    if (lastFrameEnd_ != Clock::time_point()) SleepUntil(After(lastFrameEnd_, 3.5 * Character()));
}

int Master::Wait(Clock::time_point until) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - Clock::now()).count();
    const timespec t{static_cast<time_t>(left > 0 ? left / 1000000000 : 0),
                     static_cast<long>(left > 0 ? left % 1000000000 : 0)};
    pollfd fds[2] = {{link_->Fd(), POLLIN, 0}, {StopFd(), POLLIN, 0}};
    const int n = ::ppoll(fds, StopFd() >= 0 ? 2 : 1, &t, nullptr);
    if (StopRequested()) return -1;
    return n > 0 && link_->Readable(fds[0].revents) ? 1 : 0;
}

std::size_t Master::Drain(ByteArray* into) {
    std::uint8_t buf[512];
    std::size_t total = 0;
    std::size_t n;
    while ((n = link_->Read(buf, sizeof buf)) > 0) {
        total += static_cast<std::size_t>(n);
        if (into && into->size() < 4 * MaxReplyBytes) into->insert(into->end(), buf, buf + n);
    }
    return total;
}

void Master::Settle(int atMostMs) {
    if (!unsettled_ || !settle_ || link_->Lost()) return;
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
        if (link_->Lost()) break;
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
    const double byteGapMicros = link_->PieceGapMicros();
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
        if (link_->Lost()) break;
    }
    const ReplyCheck c = CheckReply(request, got);
    // A reply that came whole before the connection ended is the answer; anything less is lost with it.
    if (link_->Lost() && c.kind != ReplyKind::Answered && c.kind != ReplyKind::Exception)
        return Lost(got.size());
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
    return link_->Send(frame);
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
        if (link_->Lost()) return Lost(0);
        if (!Send(request)) {
            if (link_->Lost()) return Lost(0);
            r = Reply{};
            r.outcome = r.told.outcome = Outcome::SendFailed;
            r.detail = Words(r.told);
            lastFrameEnd_ = Clock::now();
            continue;
        }
        r = Receive(request, Clock::now());
        // An exception is the module's answer: asking again gets the same one. A lost connection
        // takes every later attempt with it.
        if (r.outcome == Outcome::Answered || r.outcome == Outcome::Exception ||
            r.outcome == Outcome::Interrupted || r.outcome == Outcome::ConnectionLost)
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
    const bool sent = !link_->Lost() && Send(profile::RequestFrame(BroadcastAddress, w));
    link_->Flush();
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
        if (link_->Lost()) break;
    }
    unsettled_ = false;
    return got;
}

} // namespace tk86::cli
