// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The process-wide source of time: timers, the millisecond tick count and "let pending events run".
// Production uses Qt's timers and a monotonic clock; tests install a ManualClock for virtual time.
#include <cstdint>

class QObject;

namespace tk86 {

class Timer;

class Clock {
public:
    virtual ~Clock() = default;
    virtual Timer* NewTimer(QObject* parent) = 0;
    virtual std::uint32_t TickCount() = 0;
    virtual void ProcessEvents() = 0;
};

Clock& CurrentClock();
// Installs a clock for the whole process; nullptr goes back to the real one. Timers keep the clock
// they were made by, so install it before creating the objects under test.
void SetClock(Clock* clock);

Timer* CreateTimer(QObject* parent = nullptr);
// 32-bit milliseconds; wraps after about 49.7 days.
std::uint32_t GetTickCount();
void DoEvents();

} // namespace tk86
