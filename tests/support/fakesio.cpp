// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/fakesio.h"

#include "platform/clock.h"
#include "serial/Global.h"
#include "tests/support/manualclock.h"

#include <QTimer>
#include <algorithm>

namespace tk86 {

// Simulates numbered serial ports in memory, so that code using the serial layer can run without a
// device. Each sio_ call asks Failure whether it may go ahead, then changes the port's state if
// so, and ends up in the call log through Record. Incoming bytes reach a port's input queue
// through Arrive, either at once or later by way of Schedule, and sio_read takes them out from the
// front. sio_write hands the bytes it wrote to the port's responder, whose answer comes back
// through Schedule. A port must be added before sio_open can succeed, and opened before the other
// sio_ calls can.
QString SioCall::Text() const {
    QString s = QString::fromStdString(name) + '(' + QString::number(port);
    for (long long a : args)
        s += ',' + QString::number(a);
    return s + ')';
}

FakeSerialLib::FakeSerialLib(ManualClock* clock) : clock_(clock) {
    Global::InitTables();
}

FakeSerialLib::~FakeSerialLib() = default;

// P creates the entry on first use and otherwise returns the existing one, so adding a removed
// port again brings back its earlier state, including scripted refusals, the responder and an open
// flag that was never closed.
void FakeSerialLib::AddPort(int port) {
    P(port).present = true;
}

void FakeSerialLib::AddPorts(std::initializer_list<int> ports) {
    for (int p : ports)
        AddPort(p);
}

// The open flag stays as it was: OpenPorts still lists the port until sio_close, while Failure
// already turns down the calls that need a usable port.
void FakeSerialLib::RemovePort(int port) {
    Port& p = P(port);
    p.present = false;
    p.input.clear();
}

// A second refusal of the same op replaces the first. The result must not be 0, because the sio_
// methods read 0 from Failure as permission to go on.
void FakeSerialLib::Refuse(int port, SioOp op, int result) {
    P(port).refused[op] = result;
}
void FakeSerialLib::Accept(int port, SioOp op) {
    P(port).refused.erase(op);
}
// This failure wins over a limit from LimitWrites when both are set, and a refusal of SioOp::Write
// comes before either.
void FakeSerialLib::FailWrites(int port, int result) {
    P(port).writeFailure = result;
}
void FakeSerialLib::LimitWrites(int port, int maxBytes) {
    P(port).writeLimit = maxBytes;
}

void FakeSerialLib::ClearWriteFaults(int port) {
    P(port).writeFailure.reset();
    P(port).writeLimit.reset();
}

void FakeSerialLib::OverrideBaud(int port, std::optional<int> rate) {
    P(port).baudOverride = rate;
}
void FakeSerialLib::SetWriteTimeout(int port, std::uint32_t ms) {
    P(port).writeTimeout = ms;
}

void FakeSerialLib::KeepInputWhileClosed(int port, bool keep) {
    P(port).keepWhileClosed = keep;
}

// Whether the port can hear is decided here, at the moment of delivery, so a timed arrival depends
// on the port's state then and not when it was scheduled.
void FakeSerialLib::Arrive(int port, const ByteArray& bytes) {
    Port& p = P(port);
    if (!p.present || (!p.open && !p.keepWhileClosed)) return;
    // The inner min keeps the unsigned subtraction from wrapping. With 3 bytes of room and 10
    // arriving, the first 3 are queued and the other 7 are dropped.
    const std::size_t room = InputQueueBytes - std::min<std::size_t>(p.input.size(), InputQueueBytes);
    const std::size_t kept = std::min(room, bytes.size()); // past a full queue the newest go
    p.input.insert(p.input.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept));
}

void FakeSerialLib::ArriveAt(std::uint64_t delayMs, int port, const ByteArray& bytes) {
    Schedule(delayMs, port, bytes);
}

void FakeSerialLib::Schedule(std::uint64_t delayMs, int port, ByteArray bytes) {
    // No delay means delivery before this call returns, so an undelayed answer can be read as soon
    // as sio_write is back.
    if (delayMs == 0) {
        Arrive(port, bytes);
        return;
    }
    // The clock may still hold this callback after the fake is destroyed. The weak pointer then
    // fails to lock and the captured this is never touched.
    std::weak_ptr<int> alive = alive_;
    auto deliver = [this, alive, port, bytes = std::move(bytes)] {
        if (alive.lock()) Arrive(port, bytes);
    };
    // Looked up for each arrival, so a clock installed after construction is still found. The cast
    // gives null when the current clock is not a ManualClock, and the real timer takes over.
    ManualClock* clock = clock_ ? clock_ : dynamic_cast<ManualClock*>(&CurrentClock());
    if (clock)
        clock->At(delayMs, std::move(deliver));
    else
        QTimer::singleShot(static_cast<int>(delayMs), &context_, std::move(deliver));
}

void FakeSerialLib::SetResponder(int port, Responder responder) {
    P(port).responder = std::move(responder);
}

QStringList FakeSerialLib::Log() const {
    QStringList out;
    for (const auto& c : calls_)
        out << c.Text();
    return out;
}

QStringList FakeSerialLib::LogOf(std::initializer_list<const char*> names) const {
    QStringList out;
    for (const auto& c : calls_)
        if (std::any_of(names.begin(), names.end(), [&](const char* n) { return c.name == n; }))
            out << c.Text();
    return out;
}

QStringList FakeSerialLib::LogWithoutReads() const {
    QStringList out;
    for (const auto& c : calls_)
        if (c.name != "sio_read") out << c.Text();
    return out;
}

int FakeSerialLib::Count(const char* name) const {
    return static_cast<int>(
        std::count_if(calls_.begin(), calls_.end(), [&](const SioCall& c) { return c.name == name; }));
}

int FakeSerialLib::Count(const char* name, int port) const {
    return static_cast<int>(std::count_if(
        calls_.begin(), calls_.end(), [&](const SioCall& c) { return c.name == name && c.port == port; }));
}

// Clears only the call record; the bytes behind Written and Writes stay until ClearWritten.
void FakeSerialLib::ClearLog() {
    calls_.clear();
}

// Unlike P, this never creates an entry, so the observers can ask about an unknown port and get
// default values without adding it to the map.
const FakeSerialLib::Port* FakeSerialLib::Find(int port) const {
    const auto it = ports_.find(port);
    return it == ports_.end() ? nullptr : &it->second;
}

ByteArray FakeSerialLib::Written(int port) const {
    const Port* p = Find(port);
    return p ? p->written : ByteArray{};
}

std::vector<ByteArray> FakeSerialLib::Writes(int port) const {
    const Port* p = Find(port);
    return p ? p->writes : std::vector<ByteArray>{};
}

void FakeSerialLib::ClearWritten(int port) {
    P(port).written.clear();
    P(port).writes.clear();
}

bool FakeSerialLib::IsOpen(int port) const {
    const Port* p = Find(port);
    return p && p->open;
}

std::vector<int> FakeSerialLib::OpenPorts() const {
    std::vector<int> out;
    for (const auto& [n, p] : ports_)
        if (p.open) out.push_back(n);
    return out;
}

bool FakeSerialLib::Present(int port) const {
    const Port* p = Find(port);
    return p && p->present;
}

int FakeSerialLib::BaudCode(int port) const {
    const Port* p = Find(port);
    return p ? p->baudCode : -1;
}

int FakeSerialLib::Mode(int port) const {
    const Port* p = Find(port);
    return p ? p->mode : 3;
}

int FakeSerialLib::Rate(int port) const {
    return Global::CodeToBaud(BaudCode(port));
}

int FakeSerialLib::Flow(int port) const {
    const Port* p = Find(port);
    return p ? p->flow : 0;
}

int FakeSerialLib::DTR(int port) const {
    const Port* p = Find(port);
    return p ? p->dtr : 0;
}

int FakeSerialLib::RTS(int port) const {
    const Port* p = Find(port);
    return p ? p->rts : 0;
}

std::uint32_t FakeSerialLib::WriteTimeout(int port) const {
    const Port* p = Find(port);
    return p ? p->writeTimeout : 0;
}

int FakeSerialLib::Pending(int port) const {
    const Port* p = Find(port);
    return p ? static_cast<int>(p->input.size()) : 0;
}

int FakeSerialLib::Record(SioCall call) {
    calls_.push_back(std::move(call));
    return calls_.back().result;
}

// Being closed or absent takes precedence over a scripted refusal. An empty result means the
// operation may proceed.
std::optional<int> FakeSerialLib::Failure(int port, SioOp op, bool needsOpen) {
    Port& p = P(port);
    if (needsOpen && (!p.open || !p.present)) return -1;
    const auto it = p.refused.find(op);
    if (it != p.refused.end()) return it->second;
    return std::nullopt;
}

int FakeSerialLib::sio_open(int port) {
    Port& p = P(port);
    int result = 0;
    // A second open of an open port fails and leaves its settings and input alone.
    if (!p.present || p.open)
        result = -1;
    else if (auto f = Failure(port, SioOp::Open, false))
        result = *f;
    if (result == 0) {
        p.open = true;
        // Line settings start afresh on each open, but the write timeout, baud override, write
        // faults and responder carry over.
        if (!p.keepWhileClosed) p.input.clear();
        p.baudCode = -1;
        p.mode = 3;
        p.flow = 0;
        p.dtr = 0;
        p.rts = 0;
    }
    return Record({"sio_open", port, {}, result, {}});
}

int FakeSerialLib::sio_close(int port) {
    Port& p = P(port);
    int result = -1;
    if (p.open) {
        // The port closes even when a refusal is scripted for Close; the refusal only changes the
        // returned result.
        p.open = false;
        if (!p.keepWhileClosed) p.input.clear();
        result = Failure(port, SioOp::Close, false).value_or(0);
    }
    return Record({"sio_close", port, {}, result, {}});
}

int FakeSerialLib::sio_ioctl(int port, int baud, int mode) {
    int result = Failure(port, SioOp::Ioctl, true).value_or(0);
    // An unknown baud code fails before anything is stored, so the previous settings remain in
    // force.
    if (result == 0 && Global::CodeToBaud(baud) < 0) result = -1;
    if (result == 0) {
        P(port).baudCode = baud;
        P(port).mode = mode;
    }
    return Record({"sio_ioctl", port, {baud, mode}, result, {}});
}

int FakeSerialLib::sio_flowctrl(int port, int mode) {
    const int result = Failure(port, SioOp::Flowctrl, true).value_or(0);
    if (result == 0) P(port).flow = mode;
    return Record({"sio_flowctrl", port, {mode}, result, {}});
}

int FakeSerialLib::sio_DTR(int port, int mode) {
    const int result = Failure(port, SioOp::DTR, true).value_or(0);
    if (result == 0) P(port).dtr = mode;
    return Record({"sio_DTR", port, {mode}, result, {}});
}

int FakeSerialLib::sio_RTS(int port, int mode) {
    const int result = Failure(port, SioOp::RTS, true).value_or(0);
    if (result == 0) P(port).rts = mode;
    return Record({"sio_RTS", port, {mode}, result, {}});
}

int FakeSerialLib::sio_getbaud(int port) {
    int result = Failure(port, SioOp::GetBaud, true).value_or(0);
    if (result == 0) result = P(port).baudOverride.value_or(Rate(port));
    return Record({"sio_getbaud", port, {}, result, {}});
}

int FakeSerialLib::sio_read(int port, std::uint8_t* buf, int len) {
    int result = Failure(port, SioOp::Read, true).value_or(0);
    // With 10 bytes waiting and len 4, the first 4 are copied and removed, 4 is returned and 6
    // stay queued. An empty queue or a len of 0 or less gives 0.
    if (result == 0 && len > 0) {
        ByteArray& in = P(port).input;
        const auto n = std::min(in.size(), static_cast<std::size_t>(len));
        std::copy_n(in.begin(), n, buf);
        in.erase(in.begin(), in.begin() + static_cast<std::ptrdiff_t>(n));
        result = static_cast<int>(n);
    }
    return Record({"sio_read", port, {len}, result, {}});
}

int FakeSerialLib::sio_write(int port, const std::uint8_t* buf, int len) {
    int result = Failure(port, SioOp::Write, true).value_or(0);
    ByteArray sent;
    if (result == 0) {
        Port& p = P(port);
        if (p.writeFailure) {
            result = *p.writeFailure;
        } else {
            // With a limit of 5 and len 8, n is 5. The max keeps the upper bound from falling
            // below 0, which std::clamp requires.
            const int n = std::clamp(p.writeLimit.value_or(len), 0, std::max(len, 0));
            sent.assign(buf, buf + n);
            p.written.insert(p.written.end(), sent.begin(), sent.end());
            p.writes.push_back(sent);
            result = n;
        }
    }
    // The log keeps all the bytes the caller asked to write, even after a failed or partial write,
    // whereas Written and the responder see only those sent.
    const ByteArray asked = len > 0 ? ByteArray(buf, buf + len) : ByteArray{};
    Record({"sio_write", port, {len}, result, asked});
    // The module hears what left the port, after the call is on record.
    if (!sent.empty()) {
        Port& p = P(port);
        if (p.responder) {
            if (auto reply = p.responder(sent, Rate(port))) {
                if (!reply->bytes.empty())
                    Schedule(static_cast<std::uint64_t>(std::max(reply->delayMs, 0)), port, reply->bytes);
                // Delays count from the write, not from the previous piece: bytes at 20 and a
                // piece at 110 arrive 90 ms apart. Negative delays are raised to 0, since
                // converting them to unsigned would put them far in the future.
                for (auto& piece : reply->pieces)
                    Schedule(static_cast<std::uint64_t>(std::max(piece.delayMs, 0)), port, piece.bytes);
            }
        }
    }
    return result;
}

int FakeSerialLib::sio_GetWriteTimeouts(int port, std::uint32_t* timeoutMs) {
    const int result = Failure(port, SioOp::GetWriteTimeouts, true).value_or(0);
    // A null pointer is skipped, and the call still succeeds and is recorded.
    if (result == 0 && timeoutMs) *timeoutMs = P(port).writeTimeout;
    return Record({"sio_GetWriteTimeouts", port, {}, result, {}});
}

int FakeSerialLib::sio_SetWriteTimeouts(int port, std::uint32_t timeoutMs) {
    const int result = Failure(port, SioOp::SetWriteTimeouts, true).value_or(0);
    if (result == 0) P(port).writeTimeout = timeoutMs;
    return Record({"sio_SetWriteTimeouts", port, {static_cast<long long>(timeoutMs)}, result, {}});
}

int FakeSerialLib::sio_flush(int port, int func) {
    int result = Failure(port, SioOp::Flush, true).value_or(0);
    if (result == 0 && (func < FlushInput || func > FlushBoth)) result = -1;
    // Flushing only the output changes nothing here, because a write leaves no bytes queued; what
    // was written stays visible to the test.
    if (result == 0 && func != FlushOutput) P(port).input.clear();
    return Record({"sio_flush", port, {func}, result, {}});
}

} // namespace tk86
