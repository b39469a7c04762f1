// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Virtual time for tests: nothing happens until the test advances the clock, and then every timer tick
// and scheduled action falls due in order of its due time (ties in the order they were armed).
#include "platform/clock.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace tk86 {

class ManualTimer;

class ManualClock final : public Clock {
public:
    ManualClock();
    ~ManualClock() override;
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    Timer* NewTimer(QObject* parent) override;
    std::uint32_t TickCount() override { return static_cast<std::uint32_t>(tickBase_ + now_); }
    // Runs the yield hook (if any), then Qt's posted events when an application object exists.
    void ProcessEvents() override;

    // Milliseconds since the clock was made.
    std::uint64_t Now() const { return now_; }
    // Moves time forward, firing everything that falls due on the way.
    void Advance(std::uint64_t ms);
    // Advances in 1 ms steps until pred holds or maxMs have passed; true when pred held.
    bool AdvanceUntil(const std::function<bool()>& pred, std::uint64_t maxMs);
    // Runs fn when the clock reaches Now() + delayMs.
    void At(std::uint64_t delayMs, std::function<void()> fn);
    // Makes GetTickCount read base + Now(), e.g. to cross the 32-bit wrap.
    void SetTickBase(std::uint32_t base) { tickBase_ = base; }
    // Called by every DoEvents; lets a test run code in the middle of a yield.
    void SetYieldHook(std::function<void()> hook) { yieldHook_ = std::move(hook); }
    int YieldCount() const { return yields_; }

private:
    friend class ManualTimer;
    struct Action {
        std::uint64_t due;
        std::uint64_t seq;
        std::function<void()> fn;
    };
    void Arm(ManualTimer* t);
    void Forget(ManualTimer* t);
    bool FireNext(std::uint64_t limit);

    std::uint64_t now_ = 0;
    std::uint64_t seq_ = 0;
    std::uint32_t tickBase_ = 0;
    int yields_ = 0;
    std::vector<ManualTimer*> timers_;
    std::vector<Action> actions_;
    std::function<void()> yieldHook_;
};

} // namespace tk86
