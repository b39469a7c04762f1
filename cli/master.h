// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The Modbus-RTU master of tk86-cli. Its link (cli/link.h) is a serial device that libmodbus opens, or
// a TCP connection to a gateway (RTU over TCP, or Modbus TCP); the frames are the project's own
// (profile/writes), sent one at a time with a quiet line of 3.5 characters before each, and what comes
// back is read here and told apart by device/replycheck, so that every outcome is named as it is
// (libmodbus's own receive calls a reply cut short "no reply", a frame with bytes after it whole, and
// noise "another station"). After a request that failed the line must go quiet before the next one: a
// late reply answers nothing that follows. The same rules hold on a socket's arrivals.
#include "cli/link.h"
#include "cli/outcomes.h"
#include "codec/bytearray.h"
#include "profile/writes.h"

#include <QString>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace tk86::cli {

struct Reply {
    Outcome outcome = Outcome::Answered;
    std::vector<std::uint16_t> values; // read replies
    int exceptionCode = 0;
    int station = 0; // the station a frame came from
    Told told;       // what the words name
    QString detail;  // for anything but Answered: Words(told)
};

class Master {
public:
    using Clock = std::chrono::steady_clock;

    Master() = default;
    Master(const Master&) = delete;
    Master& operator=(const Master&) = delete;
    ~Master();

    // A device, or a gateway (line.device tcp://HOST:PORT or mbtcp://HOST[:PORT]), whose line
    // settings are its own.
    OpenResult Open(const Line& line);
    // Another rate on the open device (the scan walks its rates without reopening).
    bool SetRate(int baud);
    // The stations whose late replies to earlier requests were dropped since the last call without
    // reading as any reply (Modbus TCP tells them by their transaction id).
    std::vector<int> TakeLateStations();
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
    Reply Lost(std::size_t bytes) const;

    std::unique_ptr<Link> link_;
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
};

} // namespace tk86::cli
