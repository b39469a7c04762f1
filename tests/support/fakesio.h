// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A recording, scriptable serial library layer for tests. Every call is kept in order with its
// arguments; ports are present, missing or refusing as the test says; bytes arrive now, at a time on
// the installed ManualClock, or as a scripted module's answer to each write.
//
// A closed port hears nothing: bytes that arrive while a port is not open are lost, and opening a port
// starts with empty input, as on a real line; KeepInputWhileClosed makes a port behave like a
// pseudo-terminal instead, whose system keeps what arrives until it is read or flushed. Like the
// production layer, a port keeps at most InputQueueBytes unread bytes and drops the newest past them.
#include "codec/bytearray.h"
#include "serial/siolib.h"

#include <QObject>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tk86 {

class ManualClock;

// One recorded call: its name ("sio_ioctl"), the port and the other integer arguments in order.
// sio_read records its count, sio_write its count (and the bytes in data), sio_SetWriteTimeouts the
// timeout; sio_GetWriteTimeouts has no further argument. result is what the call returned.
struct SioCall {
    std::string name;
    int port = 0;
    std::vector<long long> args;
    int result = 0;
    ByteArray data;
    // "sio_ioctl(3,12,3)"
    QString Text() const;
};

// The operations a test can make a port refuse.
enum class SioOp {
    Open,
    Close,
    Ioctl,
    Flowctrl,
    DTR,
    RTS,
    GetBaud,
    Read,
    Write,
    GetWriteTimeouts,
    SetWriteTimeouts,
    Flush
};

class FakeSerialLib final : public SerialLib {
public:
    // A piece of an answer: bytes that arrive delayMs after the write.
    struct Piece {
        int delayMs = 0;
        ByteArray bytes;
    };
    // An answer to one write: bytes after delayMs, then any further pieces (each timed from the write).
    struct Reply {
        ByteArray bytes;
        int delayMs = 0;
        std::vector<Piece> pieces;
    };
    // Called after each write that wrote at least one byte, with the bytes written by that call and the
    // port's current rate in bit/s; std::nullopt means no answer.
    using Responder = std::function<std::optional<Reply>(const ByteArray& written, int baud)>;

    // clock: where timed arrivals are scheduled; nullptr takes the ManualClock installed with SetClock
    // at the time of scheduling (or, with none installed, a real single-shot timer).
    explicit FakeSerialLib(ManualClock* clock = nullptr);
    ~FakeSerialLib() override;
    FakeSerialLib(const FakeSerialLib&) = delete;
    FakeSerialLib& operator=(const FakeSerialLib&) = delete;

    // ---- scripting ports (no port is present until added)
    void AddPort(int port);
    void AddPorts(std::initializer_list<int> ports);
    // The device disappears: it no longer opens, and while open every call on it fails (-1).
    void RemovePort(int port);
    // op returns result (non-zero) on this port until Accept; Refuse(n, SioOp::Open) refuses the open.
    void Refuse(int port, SioOp op, int result = -1);
    void Accept(int port, SioOp op);
    // Every write fails with result (negative) and writes nothing.
    void FailWrites(int port, int result = -1);
    // Every write writes at most maxBytes and returns that count (a partial write).
    void LimitWrites(int port, int maxBytes);
    // Writes work normally again.
    void ClearWriteFaults(int port);
    // sio_getbaud returns rate instead of the rate of the baud code set; std::nullopt ends that.
    void OverrideBaud(int port, std::optional<int> rate);
    // The write timeout that sio_GetWriteTimeouts reads before anything set one (default 0).
    void SetWriteTimeout(int port, std::uint32_t ms);
    // Bytes that arrive while the port is closed are kept, and an open does not discard them: only
    // sio_flush does (as with a pseudo-terminal, whose other end keeps writing).
    void KeepInputWhileClosed(int port, bool keep = true);

    // ---- arrivals
    // The bytes are in the port's input now (lost when it is not open).
    void Arrive(int port, const ByteArray& bytes);
    // The bytes arrive delayMs from now on virtual time (lost when the port is not open then).
    void ArriveAt(std::uint64_t delayMs, int port, const ByteArray& bytes);
    // Plays a module on the port: answers each write; an empty function removes it.
    void SetResponder(int port, Responder responder);

    // ---- observing
    const std::vector<SioCall>& Calls() const { return calls_; }
    // Every call as text, in order: "sio_open(3)", "sio_ioctl(3,12,3)", ...
    QStringList Log() const;
    // Only the calls with these names.
    QStringList LogOf(std::initializer_list<const char*> names) const;
    // Everything but the polls (sio_read).
    QStringList LogWithoutReads() const;
    int Count(const char* name) const;
    int Count(const char* name, int port) const;
    void ClearLog();

    // Every byte written to the port, in order, and each write's bytes.
    ByteArray Written(int port) const;
    std::vector<ByteArray> Writes(int port) const;
    void ClearWritten(int port);
    bool IsOpen(int port) const;
    std::vector<int> OpenPorts() const;
    bool Present(int port) const;
    // Last line settings set on the port (baud code -1 before any sio_ioctl since it was opened).
    int BaudCode(int port) const;
    int Mode(int port) const;
    int Rate(int port) const; // rate of BaudCode, -1 when none
    int Flow(int port) const;
    int DTR(int port) const;
    int RTS(int port) const;
    std::uint32_t WriteTimeout(int port) const;
    // Bytes that have arrived and are not read yet.
    int Pending(int port) const;

    // ---- the layer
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

private:
    struct Port {
        bool present = false;
        bool open = false;
        int baudCode = -1;
        int mode = 3;
        int flow = 0;
        int dtr = 0;
        int rts = 0;
        std::uint32_t writeTimeout = 0;
        bool keepWhileClosed = false;
        std::optional<int> baudOverride;
        std::optional<int> writeFailure;
        std::optional<int> writeLimit;
        std::map<SioOp, int> refused;
        ByteArray input;
        ByteArray written;
        std::vector<ByteArray> writes;
        Responder responder;
    };
    Port& P(int port) { return ports_[port]; }
    const Port* Find(int port) const;
    int Record(SioCall call);
    // The result a refused or unusable port gives for op, if any.
    std::optional<int> Failure(int port, SioOp op, bool needsOpen);
    void Schedule(std::uint64_t delayMs, int port, ByteArray bytes);

    ManualClock* clock_;
    std::map<int, Port> ports_;
    std::vector<SioCall> calls_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0); // scheduled arrivals check it
    QObject context_;                                       // for real single-shot timers
};

} // namespace tk86
