// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's cycle: every interval it reads the four channels and then the internal temperature
// through the main window's request path, one request at a time, and hands over one row; with
// several stations it does so for each in turn, a row each, each row stamped as its first read goes
// out. A station that does not answer gets its row of empty cells and the next is asked. Cycles
// never overlap: a cycle whose time comes while a request still awaits its reply waits for that
// reply, and is skipped (and counted) when the next cycle falls due before it could start. (Two
// reads take about a second by the window's reply rules, so at 1 s a plain "skip when busy" would
// drop every other cycle.) Runs on the Timer seam, so its schedule is tested on virtual time.
#include "app/logger/csvlog.h"
#include "app/logger/logtarget.h"

#include <QObject>
#include <chrono>
#include <functional>
#include <vector>

namespace tk86 {
class Timer;
} // namespace tk86

namespace tk86::logger {

// Why logging ended.
enum class EndReason {
    User,       // stopped with the button or by closing the window
    PortClosed, // the port was closed
    DeviceGone, // a request did not reach the line: the adapter is gone
    NotSent,    // the window refused the request (a station address that is not one)
    FileFailed, // the row could not be written
};

// What a cycle of `stations` is expected to take by the window's reply timing: two reads each, a
// read about half a second (the reply deadline's share and the quiet time that ends a reply).
inline constexpr int ReadsPerStation = 2;
inline constexpr std::chrono::milliseconds ExpectedRead{500};
inline constexpr std::chrono::milliseconds ExpectedCycle(std::size_t stations) {
    return ExpectedRead * ReadsPerStation * static_cast<long long>(stations);
}
// A cycle of `stations` is expected to end before the next falls due.
inline constexpr bool CycleFits(std::size_t stations, int intervalSeconds) {
    return ExpectedCycle(stations) <= std::chrono::seconds(intervalSeconds);
}

struct LogStats {
    int cycles = 0;  // rows kept (not one whose handler stopped logging)
    int missed = 0;  // reads that got no usable reply
    int skipped = 0; // cycles that could not start before the next fell due
};

class LogCycle : public QObject {
    Q_OBJECT
public:
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    explicit LogCycle(LogTarget& target, QObject* parent = nullptr);
    ~LogCycle() override;

    // The time stamp of each row (the system clock unless a test sets one).
    void SetWallClock(WallClock clock) { wall_ = std::move(clock); }
    // Starts with a cycle now, then one every interval. `stations` in the order read; {0} (the
    // default) reads the window's station address as typed.
    void Start(int intervalSeconds, std::vector<int> stations = {0});
    const std::vector<int>& Stations() const { return stations_; }
    void Stop(EndReason reason = EndReason::User);
    bool Running() const { return running_; }
    const LogStats& Stats() const { return stats_; }

    // What each request came to (the logger's and the user's), and the port closed by the user.
    void OnOutcome(const tk86::logger::ReadOutcome& outcome);
    void OnPortClosed();

signals:
    // A cycle's row; a handler may Stop (a write failure).
    void RowReady(const tk86::logger::LogRow& row);
    void StatsChanged();
    void Ended(tk86::logger::EndReason reason);

private:
    enum class Stage { Idle, Temps, Internal };
    void OnTick();
    void OnStepTimer();
    void BeginCycle();
    void BeginStation();
    void SendStep(LogRead what);
    void FinishCycle();
    // Starts the cycle that fell due while busy, once nothing is awaited.
    void RunDue();

    LogTarget& target_;
    tk86::Timer* timer_;
    // The second read goes out from the event loop, once the first reply's handling has ended (a
    // port being closed then closes before it, and it is never sent).
    tk86::Timer* stepTimer_;
    WallClock wall_;
    bool running_ = false;
    Stage stage_ = Stage::Idle;
    bool pressing_ = false;   // inside the window's press: outcomes there are the request before's
    bool sendFailed_ = false; // the request failed on the line
    bool awaiting_ = false;   // the next outcome answers this cycle's request
    bool due_ = false;        // a cycle fell due while busy
    std::vector<int> stations_{0};
    std::size_t next_ = 0; // the station of the row under way
    LogRow row_;
    LogStats stats_;
};

} // namespace tk86::logger
