// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Modbus-RTU master of tk86-cli. libmodbus opens the serial device and sets its line; the frames
// are the project's own (profile/writes), sent one at a time with a quiet line of 3.5 characters
// before each, and what comes back is read here and told apart by device/replycheck, so that every
// outcome is named as it is (libmodbus's own receive calls a reply cut short "no reply", a frame
// with bytes after it whole, and noise "another station"). After a request that failed the line
// must go quiet before the next one: a late reply answers nothing that follows.
#include "cli/outcomes.h"
#include "codec/bytearray.h"
#include "profile/writes.h"
#include "serial/openfailure.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

typedef struct _modbus modbus_t;

namespace tk86::cli {

struct Line {
    QString device;
    int baud = 9600;
    char parity = 'N';
    int stopBits = 1;
};

enum class OpenFault { None, Missing, Busy, Permission, NotSerial, Other };
struct OpenResult {
    OpenFault fault = OpenFault::None;
    QString reason; // one line, naming the device
    bool ok() const { return fault == OpenFault::None; }
};

struct Reply {
    Outcome outcome = Outcome::Answered;
    std::vector<std::uint16_t> values; // read replies
    int exceptionCode = 0;
    int station = 0; // the station a frame came from
    Told told;       // what the words name
    QString detail;  // for anything but Answered: Words(told)
};

// Microseconds one character takes on the line: start, 8 data, parity if any, stop bits.
double CharacterMicros(int baud, char parity, int stopBits);

class Master {
public:
    using Clock = std::chrono::steady_clock;

    Master() = default;
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;
    ~Master();

    OpenResult Open(const Line& line);
    // Another rate on the open device (the scan walks its rates without reopening).
    bool SetRate(int baud);
    // 1 to 255.
    void SetStation(int address);
    void SetTimeoutMs(int ms);
    void SetRetries(int n) { retries_ = n; }
    // Off: the next request goes out at once after a failed one (the scan asks another station each
    // time, and tells a late reply by its station).
    void SetSettleAfterFailure(bool on) { settle_ = on; }
    // Where the master tells what it noticed on the line (a late reply dropped).
    void OnNote(std::function<void(const QString&)> f) { note_ = std::move(f); }

    Reply Read(std::uint16_t reg, int count);
    Reply Write(const profile::Write& w);
    // A broadcast: the frame goes out and no reply is awaited.
    bool Broadcast(const profile::Write& w);
    // Everything that arrives within `ms` (a stop signal ends it sooner).
    ByteArray Listen(int ms);

private:
    Reply Transact(const ByteArray& request);
    Reply Receive(const ByteArray& request, Clock::time_point sentAt);
    bool Send(const ByteArray& frame);
    void QuietLine();
    void Settle(int atMostMs = 1 << 30);
    // 1: bytes to read, 0: the time came, -1: a stop signal.
    int Wait(Clock::time_point until);
    // Reads what is there; into (when given) keeps it.
    std::size_t Drain(ByteArray* into);
    double Character() const;
    int Fd() const;

    modbus_t* ctx_ = nullptr;
    Line line_;
    int station_ = 1;
    int retries_ = 0;
    int timeoutMs_ = 500;
    bool settle_ = true;
    std::function<void(const QString&)> note_;
    Clock::time_point lastFrameEnd_{};
    // After a failed request: the line must go quiet from settleFrom_ on.
    bool unsettled_ = false;
    Clock::time_point settleFrom_{};
    ByteArray failed_;
    Clock::time_point failedSentAt_{};
    Outcome failedOutcome_ = Outcome::Answered;
    // The port's lock files, held while the port is this program's (last: removed after the close).
    std::unique_ptr<tk86::DeviceLock> lock_;
};

} // namespace tk86::cli
