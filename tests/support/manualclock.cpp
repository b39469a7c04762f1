// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/manualclock.h"

#include "platform/timer.h"

#include <QCoreApplication>
#include <algorithm>
#include <limits>

namespace tk86 {

// Runs timers and one-shot actions on a virtual millisecond counter. Enabling a timer, or setting
// its interval while enabled, arms it with a due time and a sequence number drawn from the counter
// that scheduled actions also use. Advance has FireNext run the earliest item again and again,
// moving time to each. Clock and timers point at each other, so whichever is destroyed first
// detaches itself from the other.
class ManualTimer final : public Timer {
public:
    ManualTimer(ManualClock* clock, QObject* parent) : Timer(parent), clock_(clock) {}
    ~ManualTimer() override {
        if (clock_) clock_->Forget(this);
    }
    bool Enabled() const override { return enabled_; }
    void SetEnabled(bool on) override {
        if (on == enabled_) return;
        enabled_ = on;
        if (on) Rearm();
    }
    int Interval() const override { return interval_; }
    void SetInterval(int ms) override {
        interval_ = ms;
        if (enabled_) Rearm();
    }

    void Rearm() {
        if (clock_) clock_->Arm(this);
    }
    // An interval of 0 or less never falls due; re-armed at the current time, it would keep
    // Advance looping forever.
    bool Due(std::uint64_t limit) const { return enabled_ && interval_ > 0 && due_ <= limit; }

    ManualClock* clock_;
    bool enabled_ = false;
    int interval_ = 0;
    std::uint64_t due_ = 0;
    std::uint64_t seq_ = 0;
};

ManualClock::ManualClock() = default;

ManualClock::~ManualClock() {
    for (auto* t : timers_)
        t->clock_ = nullptr;
}

Timer* ManualClock::NewTimer(QObject* parent) {
    auto* t = new ManualTimer(this, parent);
    timers_.push_back(t);
    return t;
}

void ManualClock::Arm(ManualTimer* t) {
    t->due_ = now_ + static_cast<std::uint64_t>(std::max(t->interval_, 0));
    t->seq_ = ++seq_;
}

void ManualClock::Forget(ManualTimer* t) {
    std::erase(timers_, t);
}

void ManualClock::ProcessEvents() {
    ++yields_;
    if (yieldHook_) yieldHook_();
    if (QCoreApplication::instance()) QCoreApplication::processEvents();
}

void ManualClock::At(std::uint64_t delayMs, std::function<void()> fn) {
    actions_.push_back({now_ + delayMs, ++seq_, std::move(fn)});
}

// Fires the earliest item due at or before limit; false when there is none.
bool ManualClock::FireNext(std::uint64_t limit) {
    ManualTimer* timer = nullptr;
    std::uint64_t due = std::numeric_limits<std::uint64_t>::max(), seq = due;
    for (auto* t : timers_) {
        if (t->Due(limit) && (t->due_ < due || (t->due_ == due && t->seq_ < seq))) {
            timer = t;
            due = t->due_;
            seq = t->seq_;
        }
    }
    auto action = actions_.end();
    for (auto it = actions_.begin(); it != actions_.end(); ++it) {
        // Actions compete with the timer found above, so at the same due time a timer numbered 4
        // runs before an action numbered 5.
        if (it->due <= limit && (it->due < due || (it->due == due && it->seq < seq))) {
            action = it;
            due = it->due;
            seq = it->seq;
            timer = nullptr;
        }
    }
    if (action != actions_.end()) {
        now_ = std::max(now_, action->due);
        // Taken out of the list before it runs, because fn may call At and reallocate the vector.
        auto fn = std::move(action->fn);
        actions_.erase(action);
        fn();
        return true;
    }
    if (timer) {
        now_ = std::max(now_, timer->due_);
        Arm(timer); // periodic: the next tick is one interval on, unless the listeners re-time it
        emit timer->Tick();
        return true;
    }
    return false;
}

void ManualClock::Advance(std::uint64_t ms) {
    // From 1000, with a 250 ms timer just armed, Advance(600) ticks at 1250 and 1500 and ends at
    // 1600.
    const std::uint64_t target = now_ + ms;
    while (FireNext(target)) {
    }
    // A listener may itself have advanced the clock past our target: time never runs backwards.
    now_ = std::max(now_, target);
}

bool ManualClock::AdvanceUntil(const std::function<bool()>& pred, std::uint64_t maxMs) {
    // pred is tested before each step and once after the last, so a maxMs of 0 tests it without
    // moving time.
    for (std::uint64_t i = 0; i < maxMs; ++i) {
        if (pred()) return true;
        Advance(1);
    }
    return pred();
}

} // namespace tk86
