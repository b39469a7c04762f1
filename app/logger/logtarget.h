// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the logger needs of the window: the reads it asks for, by what they are, and what each came
// to, as numbers. Which of its requests a read is, and how it shows the reply, is the window's
// business; the logger names none of its controls and reads none of its texts.
#include <array>
#include <optional>

namespace tk86::logger {

// The reads of a cycle.
enum class LogRead {
    Temperatures,        // the four channels
    InternalTemperature, // the module's own temperature
};

// One value a read brought back.
struct LogValue {
    enum class State {
        Missing, // the read did not bring it
        Value,   // `tenths` of a degree
        Fault,   // the channel reports a sensor fault
    };
    State state = State::Missing;
    int tenths = 0;
    // The value for a CSV cell: tenths, or nothing for a fault or a missing value.
    std::optional<int> Tenths() const {
        return state == State::Value ? std::optional<int>(tenths) : std::nullopt;
    }
};

// What a request came to, typed.
struct ReadOutcome {
    enum class Status {
        Values,     // answered: the values below
        Missed,     // no usable reply: none in time, a bad or a refused one
        SendFailed, // the request did not reach the line (the adapter is gone)
        NoRequest,  // traffic that answers no request (bytes nobody asked for, the auto-search's)
    };
    Status status = Status::Missed;
    std::array<LogValue, 4> channels{}; // CH1 to CH4
    LogValue internal;                  // the internal temperature
};

// The window as the logger's cycle uses it (the window gives one; tests may give their own). Each
// request's outcome comes back through the cycle's OnOutcome, the user's own requests' too.
class LogTarget {
public:
    virtual ~LogTarget() = default;
    // Sends the read to `station` (1 to 255), or with 0 to the window's station address as typed;
    // false when nothing went out. What the user typed stays as it is.
    virtual bool Request(LogRead what, int station) = 0;
    // A request still awaits its reply (or the auto-search drives the port).
    virtual bool Busy() const = 0;
    virtual bool PortIsOpen() const = 0;
    // The user's presses wait while held and go out when released.
    virtual void HoldPresses(bool hold) = 0;
};

} // namespace tk86::logger
