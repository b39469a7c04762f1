// SPDX-License-Identifier: GPL-3.0-or-later
// Virtual time: ticks fall due in order, listeners run in connection order, re-timing restarts counts.
#include "platform/timer.h"
#include "tests/support/manualclock.h"

#include <QtTest>
#include <memory>

using namespace tk86;

// Each slot builds its own clock and moves virtual time by hand, so ticks run inside Advance and
// nothing waits on real time. Listeners write to locals captured by reference, which the slot
// compares once Advance returns. Where a unique_ptr holds a timer, it is declared after the clock
// and so is destroyed before it.
class TestManualClock : public QObject {
    Q_OBJECT
private slots:
    void ticksFallDueInOrder() {
        ManualClock clock;
        std::unique_ptr<Timer> a(clock.NewTimer(nullptr)), b(clock.NewTimer(nullptr));
        QStringList log;
        connect(a.get(), &Timer::Tick, [&] { log << QStringLiteral("a%1").arg(clock.Now()); });
        connect(b.get(), &Timer::Tick, [&] { log << QStringLiteral("b%1").arg(clock.Now()); });
        a->SetInterval(50);
        b->SetInterval(30);
        a->SetEnabled(true);
        b->SetEnabled(true);
        clock.Advance(100);
        // a is due at 50 and 100, b at 30, 60 and 90; a100 shows that Advance includes its end
        // point.
        QCOMPARE(log, (QStringList{"b30", "a50", "b60", "b90", "a100"}));
        QCOMPARE(clock.Now(), 100u);
    }

    void listenersRunInConnectionOrder() {
        ManualClock clock;
        std::unique_ptr<Timer> t(clock.NewTimer(nullptr));
        QStringList log;
        connect(t.get(), &Timer::Tick, [&] {
            log << "first";
            // Switching off here must not keep the second listener from this same tick; that one
            // then re-arms the timer, so the next tick falls at 310.
            t->SetEnabled(false);
        });
        connect(t.get(), &Timer::Tick, [&] {
            log << "second";
            t->SetInterval(10);
            t->SetEnabled(true);
        });
        t->SetInterval(300);
        t->SetEnabled(true);
        clock.Advance(300);
        QCOMPARE(log, (QStringList{"first", "second"}));
        QVERIFY(t->Enabled());
        clock.Advance(10);
        QCOMPARE(log.size(), 4);
    }

    void enablingStartsFullInterval() {
        ManualClock clock;
        std::unique_ptr<Timer> t(clock.NewTimer(nullptr));
        int ticks = 0;
        connect(t.get(), &Timer::Tick, [&] { ++ticks; });
        t->SetInterval(300);
        t->SetEnabled(true);
        clock.Advance(200);
        // Switching off at 200 discards the time already counted: the new due time is 500, and the
        // clock stops at 499 below.
        t->SetEnabled(false);
        t->SetEnabled(true); // restart: the next tick is 300 ms from here
        clock.Advance(299);
        QCOMPARE(ticks, 0);
        // A restart here, at 499, would move the tick to 799 and leave the count at 0.
        t->SetEnabled(true); // already on: no restart
        clock.Advance(1);
        QCOMPARE(ticks, 1);
        t->SetInterval(100); // re-timing an enabled timer counts from now
        clock.Advance(99);
        QCOMPARE(ticks, 1);
        clock.Advance(1);
        QCOMPARE(ticks, 2);
    }

    void actionsInterleaveWithTicks() {
        ManualClock clock;
        std::unique_ptr<Timer> t(clock.NewTimer(nullptr));
        QStringList log;
        connect(t.get(), &Timer::Tick, [&] { log << QStringLiteral("tick%1").arg(clock.Now()); });
        t->SetInterval(50);
        t->SetEnabled(true);
        // Registered later time first, so the log shows that due time decides and arming order
        // only settles the tie at 50.
        clock.At(75, [&] { log << QStringLiteral("act%1").arg(clock.Now()); });
        clock.At(50, [&] { log << QStringLiteral("act%1").arg(clock.Now()); }); // armed after the timer
        clock.Advance(100);
        QCOMPARE(log, (QStringList{"tick50", "act50", "act75", "tick100"}));
    }

    void nestedAdvanceNeverRunsBackwards() {
        ManualClock clock;
        std::unique_ptr<Timer> t(clock.NewTimer(nullptr));
        bool nested = false;
        connect(t.get(), &Timer::Tick, [&] {
            if (!nested) {
                nested = true;
                clock.Advance(500); // e.g. a handler that waits on virtual time itself
            }
        });
        t->SetInterval(100);
        t->SetEnabled(true);
        clock.Advance(200);
        // The tick at 100 advances by 500 to 600, past the outer call's target of 200, which must
        // not pull the clock back.
        QCOMPARE(clock.Now(), 600u);
    }

    void tickCountWraps() {
        ManualClock clock;
        clock.SetTickBase(0xFFFFFFF0u);
        QCOMPARE(clock.TickCount(), 0xFFFFFFF0u);
        clock.Advance(0x20);
        // 0xFFFFFFF0 + 0x20 is 0x100000010, of which 32 bits keep 0x10.
        QCOMPARE(clock.TickCount(), 0x10u);
    }

    void yieldsRunHook() {
        ManualClock clock;
        int calls = 0;
        clock.SetYieldHook([&] { ++calls; });
        clock.ProcessEvents();
        clock.ProcessEvents();
        QCOMPARE(calls, 2);
        QCOMPARE(clock.YieldCount(), 2);
    }

    void timerDestroyedInsideItsTick() {
        ManualClock clock;
        // A raw pointer, because the listener deletes the timer itself; a unique_ptr would delete
        // it again.
        Timer* t = clock.NewTimer(nullptr);
        connect(t, &Timer::Tick, [&] { delete t; });
        t->SetInterval(10);
        t->SetEnabled(true);
        clock.Advance(100); // must not touch the deleted timer again
    }
};

QTEST_GUILESS_MAIN(TestManualClock)
#include "test_manualclock.moc"
