// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/clock.h"
#include "platform/timer.h"

#include <QCoreApplication>
#include <QTimer>
#include <chrono>

namespace tk86 {

// Supplies timers, a tick count and event processing through one replaceable clock. CreateTimer,
// GetTickCount and DoEvents forward to whatever current points to, at first the Qt-backed
// realClock. SetClock redirects them, with null restoring realClock; the pointer is not owned, so
// a given clock must stay alive while it is current.
Timer::~Timer() = default;

namespace {

class QtTimer final : public Timer {
public:
    explicit QtTimer(QObject* parent) : Timer(parent) {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, this, &Timer::Tick);
    }
    bool Enabled() const override { return wantOn_; }
    void SetEnabled(bool on) override {
        if (on == wantOn_) return;
        wantOn_ = on;
        // With an interval of 0 the timer counts as enabled but stays stopped, until SetInterval
        // gives a positive one and starts it.
        if (on && interval_ > 0)
            timer_.start(interval_);
        else
            timer_.stop();
    }
    int Interval() const override { return interval_; }
    void SetInterval(int ms) override {
        interval_ = ms;
        if (ms <= 0)
            timer_.stop(); // an interval of 0 never ticks
        else if (wantOn_)
            timer_.start(ms);
    }

private:
    QTimer timer_;
    int interval_ = 0;
    bool wantOn_ = false;
};

class RealClock final : public Clock {
public:
    Timer* NewTimer(QObject* parent) override { return new QtTimer(parent); }
    std::uint32_t TickCount() override {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
        // The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; unsigned
        // subtraction still gives correct shorter spans.
        return static_cast<std::uint32_t>(ms.count());
    }
    void ProcessEvents() override {
        if (QCoreApplication::instance()) QCoreApplication::processEvents();
    }
};

RealClock realClock;
Clock* current = &realClock;

} // namespace

Clock& CurrentClock() {
    return *current;
}
void SetClock(Clock* clock) {
    current = clock ? clock : &realClock;
}
Timer* CreateTimer(QObject* parent) {
    return current->NewTimer(parent);
}
std::uint32_t GetTickCount() {
    return current->TickCount();
}
void DoEvents() {
    current->ProcessEvents();
}

} // namespace tk86
