// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-search engine on the recording fake serial layer and virtual time: timing of attempts and
// waits, which attempt a reply is credited to, continuing, ignored announcements and safe release.
#include "codec/hexframe.h"
#include "detect/cAutoComm.h"
#include "device/registers.h"
#include "platform/timer.h"
#include "serial/Global.h"
#include "serial/cComm.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <QPointer>
#include <QtTest>
#include <memory>
#include <set>

using namespace tk86;

namespace {

// Rig::Module answers a write only if it equals this frame byte for byte. The frame is eight bytes
// long, so ReplyWait(8, 300) gives 1200 ms and the attempt waits 1450 ms; a probe of another
// length would shift the expected times.
const ByteArray Probe = *CompleteFrame(ProbeRequestText);
// Fifteen bytes that the fake line hands back as they are. Expectations compare their hex text, so
// the logged reply must hold all of them in this order.
const ByteArray Answer = {0x00, 0x03, 0x0A, 0x00, 0x01, 0x00, 0x02, 0x00,
                          0x03, 0x00, 0x04, 0x00, 0x05, 0x12, 0x34};

// One engine on a fake line, its events logged as text with the virtual time they came at.
struct Rig {
    // The clock is declared first because the fake line keeps its address and the timers are made
    // from it. Members are destroyed in reverse order, so the clock goes last.
    ManualClock clock;
    FakeSerialLib lib{&clock};
    std::unique_ptr<Timer> pollTimer;
    std::unique_ptr<Timer> timer1;
    std::unique_ptr<cComm> comm;
    // Turns null by itself when the engine is destroyed. Tests read that as proof of the release,
    // and the destructor can delete through it whether or not a test has already released the
    // engine.
    QPointer<cAutoComm> engine;
    QStringList events;
    int allOk = 0;
    int continues = 0; // RecvData listeners left that set isContinue
    std::function<void()> onAllOk;

    // The virtual clock is installed before the port object and the engine are built. The engine
    // gets no parent, so it belongs to the rig until a test deletes it or calls deleteLater on it.
    Rig() {
        SetClock(&clock);
        pollTimer.reset(clock.NewTimer(nullptr));
        timer1.reset(clock.NewTimer(nullptr));
        comm = std::make_unique<cComm>(lib);
        comm->InitObject(pollTimer.get());
        auto* e = new cAutoComm;
        engine = e;
        // The slot answers through its reference arguments, so it has to run inside the emit. A
        // queued call would set isContinue after the engine had already read it.
        QObject::connect(
            e, &cAutoComm::RecvData, e,
            [this](ByteArray& outData, bool& isContinue) {
                events << QStringLiteral("recv %1 %2 %3 @%4")
                              .arg(engine->ComPort())
                              .arg(engine->Baudrate())
                              .arg(QString::fromStdString(engine->GetHEXString(outData)))
                              .arg(clock.Now());
                // Each continue is used up by one reply. With continues at 1, the first reply lets
                // the scan go on and the second leaves isContinue untouched, which ends the scan.
                if (continues > 0) {
                    --continues;
                    isContinue = true;
                }
            },
            Qt::DirectConnection);
        QObject::connect(e, &cAutoComm::StartDetect, [this](int port, int rate) {
            events << QStringLiteral("start %1 %2 @%3").arg(port).arg(rate).arg(clock.Now());
        });
        QObject::connect(e, &cAutoComm::EndDetect, [this](int port, int rate, bool ok) {
            events << QStringLiteral("end %1 %2 %3 @%4")
                          .arg(port)
                          .arg(rate)
                          .arg(ok ? "ok" : "no")
                          .arg(clock.Now());
        });
        QObject::connect(e, &cAutoComm::AllOK, [this] {
            // Counted before the test's hook runs, so RunToEnd sees the end of the scan even when
            // the hook releases the engine.
            ++allOk;
            events << QStringLiteral("allok @%1").arg(clock.Now());
            if (onAllOk) onAllOk();
        });
    }
    // The engine goes before the port object it is bound to; deleting it neither closes the port
    // nor stops the timer. Taking the clock out at the end means that two rigs must not be alive
    // at once, since the first to go would remove the clock of the other.
    ~Rig() {
        delete engine.data();
        comm.reset();
        SetClock(nullptr);
    }
    void Start() {
        engine->InitComm(comm.get(), timer1.get(), Probe);
        engine->StartAutoDetect();
    }
    // A module on the port that answers the probe at the given rates after delayMs.
    void Module(int port, std::set<int> rates, int delayMs, ByteArray answer = Answer) {
        // The lambda copies its arguments, so it may outlive this call. Another frame or a rate
        // outside the set gets nullopt, which the engine sees as a silent line.
        lib.SetResponder(port,
                         [=](const ByteArray& written, int baud) -> std::optional<FakeSerialLib::Reply> {
                             if (written != Probe || !rates.count(baud)) return std::nullopt;
                             return FakeSerialLib::Reply{answer, delayMs, {}};
                         });
    }
    // The limit is virtual time. A silent port takes 5460 ms (from 300 to 5760 in the timing
    // rows), so even sixteen of them need about 87400 ms and stay below 200000. A scan that never
    // ends returns false instead of hanging.
    bool RunToEnd(std::uint64_t maxMs = 200000) {
        return clock.AdvanceUntil([this] { return allOk > 0; }, maxMs);
    }
    // A plain prefix match, so a caller asking for one port must end the prefix with a space:
    // "start 1" would also match the events of ports 10 to 16.
    QStringList Matching(const QString& prefix) const {
        QStringList out;
        for (const auto& e : events)
            if (e.startsWith(prefix)) out << e;
        return out;
    }
};

// Uses the free GetHEXString, while the logged replies go through the engine's own function of
// that name. Comparing the two also checks that both write the same format.
QString Hex(const ByteArray& b) {
    return QString::fromStdString(GetHEXString(b));
}

} // namespace

// Qt Test runs each private slot as a test and feeds it the rows of the slot with the same name
// plus _data. Tests that need a line build their own Rig, so no port, timer or event carries over
// from one row to the next.
class TestAutoComm : public QObject {
    Q_OBJECT
private slots:
    void baudListAndNoRateBeforeTheFirstStep() {
        cAutoComm engine;
        const std::vector<std::int32_t> expected = {300,   600,   1200,  2400,  4800,  9600,
                                                    19200, 38400, 56000, 57600, 115200};
        QCOMPARE(engine.BaudList(), expected);
        // Index -1 stands for no rate chosen yet, and Baudrate() must turn it into 0 rather than
        // read the list with it.
        QCOMPARE(engine.BaudIndex(), -1);
        QCOMPARE(engine.Baudrate(), 0);
        QCOMPARE(engine.ComPort(), 0);
        QCOMPARE(engine.CurrentState(), cAutoComm::Idle);
    }

    // The rows fit bytes * 45000 / rate in ms, with a floor of 100. Eight bytes at 2400 give 150;
    // at 4800 they give 75, which is raised to 100.
    void replyWait_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("wait");
        QTest::newRow("300") << 8 << 300 << 1200;
        QTest::newRow("600") << 8 << 600 << 600;
        QTest::newRow("1200") << 8 << 1200 << 300;
        QTest::newRow("2400") << 8 << 2400 << 150;
        QTest::newRow("4800 floor") << 8 << 4800 << 100;
        QTest::newRow("9600 floor") << 8 << 9600 << 100;
        QTest::newRow("19200 floor") << 8 << 19200 << 100;
        QTest::newRow("38400 floor") << 8 << 38400 << 100;
        QTest::newRow("57600 floor") << 8 << 57600 << 100;
        QTest::newRow("115200 floor") << 8 << 115200 << 100;
        // The two halves pin the rounding: 187.5 goes up to 188 and 562.5 goes down to 562, both
        // to the even number. Rounding halves up would give 563, and truncating would give 187.
        QTest::newRow("187.5 to even 188") << 8 << 1920 << 188;
        QTest::newRow("562.5 to even 562") << 8 << 640 << 562;
        QTest::newRow("long request") << 17 << 2400 << 319; // 318.75
    }
    void replyWait() {
        QFETCH(int, bytes);
        QFETCH(int, rate);
        QFETCH(int, wait);
        QCOMPARE(cAutoComm::ReplyWait(static_cast<std::size_t>(bytes), rate), wait);
    }

    void initCommClosesStopsAndWaits() {
        Rig rig;
        rig.lib.AddPort(4);
        QCOMPARE(rig.comm->OpenComm(4, 9600, 0, 0), 0);
        // Left running with a short interval on purpose, so that the checks below show InitComm
        // stopping the timer and setting the 300 ms settle itself.
        rig.timer1->SetInterval(50);
        rig.timer1->SetEnabled(true);
        rig.engine->InitComm(rig.comm.get(), rig.timer1.get(), Probe);
        QVERIFY(!rig.lib.IsOpen(4));
        QVERIFY(!rig.timer1->Enabled());
        QCOMPARE(rig.timer1->Interval(), 300);
        QCOMPARE(rig.engine->CurrentState(), cAutoComm::Idle);
        // An attempt waits for the reply wait plus 250 ms: 1200 + 250 at 300 baud and 100 + 250 at
        // 9600. The extra time leaves room for a reply that has arrived but is not announced yet.
        QCOMPARE(rig.engine->AttemptWait(300), 1450);
        QCOMPARE(rig.engine->AttemptWait(9600), 350);
        // Bound but not started: a tick of the lent timer does nothing.
        rig.timer1->SetEnabled(true);
        rig.clock.Advance(2000);
        QVERIFY(rig.events.isEmpty());
        QVERIFY(!rig.timer1->Enabled());
        // The one open is the test's own call above, so neither InitComm nor the stray tick
        // touched the port.
        QCOMPARE(rig.lib.Count("sio_open"), 1);
    }

    // The first events of a scan, with their times.
    void attemptTiming_data() {
        QTest::addColumn<QList<int>>("present");
        QTest::addColumn<QStringList>("expected");
        // Opening a missing port fails at once, so start and end carry the same time. The scan
        // then skips the port's other ten rates and takes the next port 10 ms later.
        QTest::newRow("missing ports cost one attempt each")
            << QList<int>{} << QStringList{"start 1 300 @300",  "end 1 300 no @300", "start 2 300 @310",
                                           "end 2 300 no @310", "start 3 300 @320",  "end 3 300 no @320"};
        // Each end comes one attempt wait after its start, and the next start 10 ms after that:
        // 300 + 1450 = 1750, then 1760 + 850 = 2610. A failure at 56000 costs only that rate,
        // unlike a missing port, so 57600 still follows.
        QTest::newRow("a silent port tries every rate, 56000 failing at once")
            << QList<int>{1}
            << QStringList{"start 1 300 @300",      "end 1 300 no @1750",   "start 1 600 @1760",
                           "end 1 600 no @2610",    "start 1 1200 @2620",   "end 1 1200 no @3170",
                           "start 1 2400 @3180",    "end 1 2400 no @3580",  "start 1 4800 @3590",
                           "end 1 4800 no @3940",   "start 1 9600 @3950",   "end 1 9600 no @4300",
                           "start 1 19200 @4310",   "end 1 19200 no @4660", "start 1 38400 @4670",
                           "end 1 38400 no @5020",  "start 1 56000 @5030",  "end 1 56000 no @5030",
                           "start 1 57600 @5040",   "end 1 57600 no @5390", "start 1 115200 @5400",
                           "end 1 115200 no @5750", "start 2 300 @5760",    "end 2 300 no @5760"};
        QTest::newRow("a missing port before a silent one")
            << QList<int>{2}
            << QStringList{"start 1 300 @300", "end 1 300 no @300", "start 2 300 @310", "end 2 300 no @1760",
                           "start 2 600 @1770"};
    }
    void attemptTiming() {
        QFETCH(QList<int>, present);
        QFETCH(QStringList, expected);
        Rig rig;
        for (int p : present)
            rig.lib.AddPort(p);
        rig.Start();
        // One millisecond short of the settle time. An engine that took its first step inside
        // StartAutoDetect would already have logged an event here.
        rig.clock.Advance(299);
        QVERIFY(rig.events.isEmpty());
        // Steps of 1 ms stop close to the last expected event. The time limit turns a stalled scan
        // into a failed comparison, and events beyond the expected ones are cut off by mid.
        while (rig.events.size() < expected.size() && rig.clock.Now() < 100000)
            rig.clock.Advance(1);
        QCOMPARE(rig.events.mid(0, expected.size()), expected);
    }

    void silentPortSendsTheProbeAtEveryRateWithALineCode() {
        Rig rig;
        rig.lib.AddPort(1);
        rig.Start();
        QVERIFY(rig.RunToEnd());
        const auto writes = rig.lib.Writes(1);
        // Eleven rates less 56000, which fails before anything is written.
        QCOMPARE(writes.size(), std::size_t(10));
        for (const auto& w : writes)
            QCOMPARE(Hex(w), QStringLiteral("00 03 00 00 00 05 84 18"));
        // Each write went out at the rate of its attempt, 56000 skipped.
        QStringList opens;
        // The ioctl carries the line code of the rate, and CodeToBaud turns it back. This checks
        // what the port was really set to, not what the engine reports in its signals.
        for (const auto& c : rig.lib.Calls())
            if (c.name == "sio_ioctl")
                opens << QString::number(Global::CodeToBaud(static_cast<int>(c.args.at(0))));
        QCOMPARE(opens, (QStringList{"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "57600",
                                     "115200"}));
    }

    // Silent ports cost 5460 ms each and missing ones 10 ms. With 3, 7 and 16 present the scan
    // ends at 300 + 3 * 5460 + 13 * 10 = 16810 ms; with no port at all it ends at 460 ms.
    void nothingFound_data() {
        QTest::addColumn<QList<int>>("present");
        QTest::newRow("no port") << QList<int>{};
        QTest::newRow("some silent ports") << QList<int>{3, 7, 16};
        QTest::newRow("ports beyond 16 are not scanned") << QList<int>{17, 20};
    }
    void nothingFound() {
        QFETCH(QList<int>, present);
        Rig rig;
        for (int p : present)
            rig.lib.AddPort(p);
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QCOMPARE(rig.allOk, 1);
        // The port number has stepped one past the last scanned port, and the rate is back to 0.
        // Together they tell an empty result from a found module, where both keep the values of
        // the attempt that was answered.
        QCOMPARE(rig.engine->ComPort(), 17);
        QCOMPARE(rig.engine->Baudrate(), 0);
        QVERIFY(!rig.timer1->Enabled());
        // The pause between attempts is still set, because the step that finds no port left stops
        // the timer without giving it a new interval. After a reply it is 300 instead.
        QCOMPARE(rig.timer1->Interval(), 10);
        QVERIFY(rig.lib.OpenPorts().empty());
        QVERIFY(rig.Matching("recv").isEmpty());
        for (int port = 1; port <= 16; ++port) {
            const int attempts = rig.Matching(QStringLiteral("start %1 ").arg(port)).size();
            QCOMPARE(attempts, present.contains(port) ? 11 : 1);
            QCOMPARE(rig.Matching(QStringLiteral("end %1 ").arg(port)).size(), attempts);
        }
        QCOMPARE(rig.Matching("start 17").size(), 0);
        QCOMPARE(rig.lib.Count("sio_open", 17) + rig.lib.Count("sio_open", 20), 0);
        // The scan is over and stays over.
        const auto before = rig.events;
        rig.clock.Advance(5000);
        QCOMPARE(rig.events, before);
    }

    // A reply is credited to the attempt that drew it, whatever the rate and however late within the
    // attempt's wait it comes.
    void replyCreditedToItsAttempt_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QList<int>>("silent");
        QTest::newRow("300, early") << 1 << 300 << 600 << QList<int>{};
        QTest::newRow("300, at the end of the reply wait") << 1 << 300 << 1200 << QList<int>{};
        // Past the 1200 ms reply wait but inside the 1450 ms the attempt lasts, so the reply still
        // counts.
        QTest::newRow("300, after the reply wait") << 1 << 300 << 1350 << QList<int>{};
        QTest::newRow("9600, prompt") << 1 << 9600 << 30 << QList<int>{};
        QTest::newRow("9600, at the end of the reply wait") << 1 << 9600 << 100 << QList<int>{};
        // The bytes come 250 ms into a 350 ms attempt, too late to be announced before it ends.
        // The engine has to look at what the port holds when the timer runs out, or this reply
        // would be lost.
        QTest::newRow("9600, held unannounced at the end of the wait") << 1 << 9600 << 250 << QList<int>{};
        QTest::newRow("9600 on COM3 after a silent COM1") << 3 << 9600 << 40 << QList<int>{1};
        QTest::newRow("57600") << 2 << 57600 << 20 << QList<int>{1};
        QTest::newRow("115200") << 1 << 115200 << 20 << QList<int>{};
    }
    void replyCreditedToItsAttempt() {
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(int, delayMs);
        QFETCH(QList<int>, silent);
        Rig rig;
        for (int p : silent)
            rig.lib.AddPort(p);
        rig.lib.AddPort(port);
        rig.Module(port, {rate}, delayMs);
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QCOMPARE(rig.allOk, 1);
        // A scan that finds a module must end with exactly these four events: start, recv, end and
        // allok. Taking them from the back makes the check independent of how many attempts failed
        // before.
        const QStringList tail = rig.events.mid(rig.events.size() - 4);
        QVERIFY2(tail.at(0).startsWith(QStringLiteral("start %1 %2 @").arg(port).arg(rate)),
                 qPrintable(tail.at(0)));
        QVERIFY2(
            tail.at(1).startsWith(QStringLiteral("recv %1 %2 %3 @").arg(port).arg(rate).arg(Hex(Answer))),
            qPrintable(tail.at(1)));
        QVERIFY2(tail.at(2).startsWith(QStringLiteral("end %1 %2 ok @").arg(port).arg(rate)),
                 qPrintable(tail.at(2)));
        QVERIFY(tail.at(3).startsWith("allok"));
        QCOMPARE(rig.Matching("recv").size(), 1);
        QCOMPARE(rig.Matching("end").filter(" ok ").size(), 1);
        // Every earlier attempt ended as a timeout; the port is closed and the timer stopped at 300 ms.
        QCOMPARE(rig.Matching("start").size(), rig.Matching("end").size());
        QVERIFY(rig.lib.OpenPorts().empty());
        QVERIFY(!rig.timer1->Enabled());
        QCOMPARE(rig.timer1->Interval(), 300);
        QCOMPARE(rig.engine->CurrentState(), cAutoComm::DataArrived);
    }

    void staleBytesAreNotCredited_data() {
        QTest::addColumn<bool>("heldBeforeScan");
        QTest::addColumn<QStringList>("recv");
        // Bytes a window's command drew before the search, never taken, with their announcement due
        // before the first step.
        QTest::newRow("held from before the scan") << true << QStringList{};
        // The tail of a reply is announced again after its attempt took it and the scan went on.
        QTest::newRow("second announcement of bytes already taken")
            << false << QStringList{"recv 1 9600 " + Hex(Answer) + " 99"};
    }
    void staleBytesAreNotCredited() {
        QFETCH(bool, heldBeforeScan);
        QFETCH(QStringList, recv);
        Rig rig;
        rig.lib.AddPort(1);
        if (heldBeforeScan) {
            QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
            rig.lib.Arrive(1, {0x01, 0x03, 0x02, 0x00, 0x10});
            rig.clock.Advance(50);
            // Shows that the bytes have already moved from the line into the port object. Flushing
            // the device alone would not get rid of them.
            QCOMPARE(rig.comm->DataLen(), 5);
        } else {
            // Without a continue the first reply would end the scan, and the second announcement
            // would find no attempt it could wrongly be credited to.
            rig.continues = 1;
            rig.lib.SetResponder(1, [](const ByteArray&, int baud) -> std::optional<FakeSerialLib::Reply> {
                if (baud != 9600) return std::nullopt;
                // The tail is polled before the attempt takes the bytes, but announced only after.
                return FakeSerialLib::Reply{Answer, 30, {{420, {0x99}}}};
            });
        }
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QStringList got;
        for (auto e : rig.Matching("recv"))
            got << e.section(" @", 0, 0);
        QCOMPARE(got, recv);
        QCOMPARE(rig.Matching("end").filter(" ok ").size(), recv.size());
        // All eleven rates were tried in both rows, so the stale bytes neither ended the scan nor
        // cost an attempt.
        QCOMPARE(rig.Matching("start 1 ").size(), 11);
    }

    // A module that answers an attempt too late: its reply reaches a closed port and waits in the
    // device (as on a pseudo-terminal) until the next open, which discards it, so it is never
    // credited to the next rate. In time, the same module is found at its own rate.
    void lateReplyIsNotCreditedToTheNextRate_data() {
        // At 9600 the attempt ends after 350 ms and the next one starts at 360. Delays of 355 and
        // 359 fall into that gap, while 200 lies within the attempt.
        QTest::addColumn<int>("delayMs");
        QTest::addColumn<QStringList>("recv");
        QTest::newRow("in time") << 200 << QStringList{"recv 1 9600 " + Hex(Answer)};
        QTest::newRow("5 ms after the attempt's wait") << 355 << QStringList{};
        QTest::newRow("just before the next attempt") << 359 << QStringList{};
    }
    void lateReplyIsNotCreditedToTheNextRate() {
        QFETCH(int, delayMs);
        QFETCH(QStringList, recv);
        Rig rig;
        rig.lib.AddPort(1);
        rig.lib.KeepInputWhileClosed(1);
        rig.Module(1, {9600}, delayMs);
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QStringList got;
        for (auto e : rig.Matching("recv"))
            got << e.section(" @", 0, 0);
        QCOMPARE(got, recv);
        // Every probe went out right after the device's input was discarded.
        const QStringList calls = rig.lib.LogOf({"sio_flush", "sio_write"});
        for (qsizetype i = 0; i < calls.size(); ++i)
            if (calls[i].startsWith("sio_write"))
                QVERIFY2(i > 0 && calls[i - 1] == "sio_flush(1,0)", qPrintable(calls.join(' ')));
    }

    void continuingGoesOnWithTheNextRate_data() {
        QTest::addColumn<QList<int>>("rates");
        QTest::addColumn<int>("continues");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("two replies on one port")
            << QList<int>{2400, 9600} << 1
            << QStringList{"recv 1 2400",  "end 1 2400 ok", "start 1 4800",  "end 1 4800 no",
                           "start 1 9600", "recv 1 9600",   "end 1 9600 ok", "allok"};
        // No rate is left after 115200, so continuing has to start port 2 at the first rate again.
        // Ports 2 and 3 are missing and fail at once.
        QTest::newRow("a reply at the last rate moves to the next port")
            << QList<int>{115200} << 1
            << QStringList{"recv 1 115200", "end 1 115200 ok", "start 2 300", "end 2 300 no", "start 3 300"};
    }
    void continuingGoesOnWithTheNextRate() {
        QFETCH(QList<int>, rates);
        QFETCH(int, continues);
        QFETCH(QStringList, expected);
        Rig rig;
        rig.lib.AddPort(1);
        rig.Module(1, std::set<int>(rates.begin(), rates.end()), 30);
        rig.continues = continues;
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QStringList got;
        for (const auto& e : rig.events)
            got << e.section(" ", 0, e.startsWith("recv") ? 2 : 3).section(" @", 0, 0);
        const auto first = got.indexOf(expected.first());
        QVERIFY(first >= 0);
        QCOMPARE(got.mid(first, expected.size()), expected);
        // The continued attempt at the next rate starts 10 ms after the reply's attempt ended.
        const auto endAt = rig.events.at(first + 1).section('@', 1).toInt();
        QCOMPARE(rig.events.at(first + 2).section('@', 1).toInt(), endAt + 10);
    }

    // An announcement while no attempt is under way is ignored: the scan's timing is unchanged and
    // nothing is reported.
    void onCommWithoutAttemptIsIgnored_data() {
        QTest::addColumn<QString>("when");
        QTest::newRow("idle") << "idle";
        QTest::newRow("before the first step") << "before";
        QTest::newRow("after the scan ran past COM16") << "after";
    }
    void onCommWithoutAttemptIsIgnored() {
        QFETCH(QString, when);
        Rig rig;
        rig.lib.AddPort(20); // outside the scan: free for the test's own bytes
        int announced = 0;
        QObject::connect(rig.comm.get(), &cComm::OnComm, [&] { ++announced; });
        auto bytesOnCom20 = [&] {
            QCOMPARE(rig.comm->OpenComm(20, 9600, 0, 0), 0);
            rig.lib.ArriveAt(40, 20, {0xAB, 0xCD});
        };
        // InitComm has to come before the bytes here, because it closes the port and would shut
        // COM20 again.
        if (when == "idle") {
            rig.engine->InitComm(rig.comm.get(), rig.timer1.get(), Probe);
            bytesOnCom20();
            rig.clock.Advance(1000);
            QCOMPARE(announced, 1);
            QCOMPARE(rig.engine->CurrentState(), cAutoComm::Idle);
            QVERIFY(!rig.timer1->Enabled());
            QVERIFY(rig.events.isEmpty());
            return;
        }
        if (when == "before") {
            // Read just before the scan starts: announced 150 ms into the 300 ms settle.
            bytesOnCom20();
            rig.clock.Advance(50);
            rig.Start();
            rig.clock.Advance(299);
            QCOMPARE(announced, 1);
            QVERIFY(rig.events.isEmpty());
            rig.clock.Advance(1);
            // The scan started at 50 ms, so the first step is due at 350. An announcement taken
            // for a tick or a reply would move this time or add an event.
            QCOMPARE(rig.events, QStringList{"start 1 300 @350"} << "end 1 300 no @350");
            QVERIFY(rig.RunToEnd());
            QVERIFY(rig.Matching("recv").isEmpty());
            return;
        }
        rig.Start();
        QVERIFY(rig.RunToEnd());
        const auto before = rig.events;
        bytesOnCom20();
        rig.clock.Advance(1000);
        QCOMPARE(announced, 1);
        QCOMPARE(rig.events, before);
        QVERIFY(!rig.timer1->Enabled());
        QCOMPARE(rig.timer1->Interval(), 10);
        QCOMPARE(rig.engine->ComPort(), 17);
    }

    void releaseInsideAllOk_data() {
        QTest::addColumn<bool>("reply");
        QTest::newRow("after a reply") << true;
        QTest::newRow("after nothing was found") << false;
    }
    void releaseInsideAllOk() {
        QFETCH(bool, reply);
        Rig rig;
        rig.lib.AddPort(2);
        if (reply) rig.Module(2, {1200}, 50);
        // This runs inside the engine's own signal, with the engine still on the call stack. That
        // is why it uses deleteLater: a plain delete would destroy the object while its method is
        // running.
        rig.onAllOk = [&] {
            rig.engine->StopAutoDetect();
            rig.engine->deleteLater();
        };
        rig.Start();
        QVERIFY(rig.RunToEnd());
        QVERIFY(rig.engine); // put off until control is back in the event loop
        // No event loop runs in these tests, so deferred deletions have to be delivered by hand.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.engine);
        rig.clock.Advance(3000);
        QCOMPARE(rig.allOk, 1);
        QVERIFY(rig.lib.OpenPorts().empty());
        QVERIFY(!rig.timer1->Enabled());
    }

    // The owner goes away inside one of the two yields of a step, in the ways a window's close can
    // play out. The engine must not touch the port again, must not run on, and is destroyed only
    // once its tick has returned.
    void releaseInsideAYield_data() {
        QTest::addColumn<int>("yield");
        QTest::addColumn<QString>("how");
        for (int y : {1, 2}) {
            const QByteArray at = y == 1 ? "between close and open: " : "after the send: ";
            QTest::newRow(at + "stop and deferred release") << y << "stop";
            QTest::newRow(at + "deferred release delivered inside the yield") << y << "delivered";
            QTest::newRow(at + "lent objects destroyed") << y << "destroyed";
        }
    }
    void releaseInsideAYield() {
        QFETCH(int, yield);
        QFETCH(QString, how);
        Rig rig;
        rig.lib.AddPort(1);
        int yields = 0;
        bool aliveInHook = false;
        // A step yields twice, first between closing and opening the port and then after the send.
        // The count picks the one to act on and also shows later that the released engine never
        // yielded again.
        rig.clock.SetYieldHook([&] {
            if (++yields != yield) return;
            // What the window's close does: close the port, release the engine.
            rig.comm->CloseComm();
            if (how == "stop") rig.engine->StopAutoDetect();
            rig.engine->deleteLater();
            if (how == "delivered") QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            if (how == "destroyed") {
                // Port and timer vanish while the engine is in the middle of its step. After the
                // yield it must notice this before it uses either of them.
                rig.comm.reset();
                rig.timer1.reset();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // Read after the deletion may already have been delivered. It has to be true in all
            // three ways, because the engine's tick is still waiting for this hook to return.
            aliveInHook = !rig.engine.isNull();
        });
        rig.Start();
        rig.clock.Advance(300);
        QCOMPARE(yields, yield);
        QVERIFY(aliveInHook);
        // The attempt was abandoned, not failed, so no end event may follow its start.
        QCOMPARE(rig.events, QStringList{"start 1 300 @300"});
        QCOMPARE(rig.lib.Count("sio_open", 1), yield == 1 ? 0 : 1);
        QCOMPARE(rig.lib.Count("sio_write", 1), yield == 1 ? 0 : 1);
        QVERIFY(rig.lib.OpenPorts().empty());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.engine);
        rig.clock.Advance(5000);
        QCOMPARE(rig.events, QStringList{"start 1 300 @300"});
        QCOMPARE(yields, yield);
        // Nothing opens the port again (the port object, where it still exists, goes on polling).
        QCOMPARE(rig.lib.Count("sio_open", 1), yield == 1 ? 0 : 1);
        QCOMPARE(rig.lib.Count("sio_write", 1), yield == 1 ? 0 : 1);
        if (rig.timer1) QVERIFY(!rig.timer1->Enabled());
    }

    void stopInsideASignalEndsTheScan_data() {
        QTest::addColumn<QString>("signal");
        QTest::newRow("StartDetect") << "start";
        QTest::newRow("EndDetect") << "end";
        QTest::newRow("RecvData") << "recv";
    }
    void stopInsideASignalEndsTheScan() {
        QFETCH(QString, signal);
        Rig rig;
        rig.lib.AddPort(1);
        rig.Module(1, {300}, 100);
        // Connected after the rig's own slots, so the event is logged before the stop. The rig
        // leaves isContinue false, so without the stop the reply at 300 baud would lead to AllOK;
        // allOk staying 0 shows that the stop took effect.
        auto stop = [&] {
            rig.comm->CloseComm();
            rig.engine->StopAutoDetect();
            rig.engine->deleteLater();
        };
        if (signal == "start")
            QObject::connect(rig.engine.data(), &cAutoComm::StartDetect, stop);
        else if (signal == "end")
            QObject::connect(rig.engine.data(), &cAutoComm::EndDetect, stop);
        else
            QObject::connect(rig.engine.data(), &cAutoComm::RecvData, stop);
        rig.Start();
        rig.clock.Advance(5000);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.engine);
        QCOMPARE(rig.allOk, 0);
        QVERIFY(rig.lib.OpenPorts().empty());
        // StartDetect is emitted before the port is opened, so a stop there must prevent the open.
        // The other two signals come from an attempt that had already opened it.
        QCOMPARE(rig.lib.Count("sio_open", 1), signal == "start" ? 0 : 1);
        QCOMPARE(rig.Matching("start").size(), 1);
    }

    void destructionOnlyDetaches() {
        Rig rig;
        rig.lib.AddPort(1);
        rig.Start();
        rig.clock.Advance(400); // inside the first attempt's wait: port open, timer running
        QVERIFY(rig.lib.IsOpen(1));
        QVERIFY(rig.timer1->Enabled());
        delete rig.engine.data();
        QVERIFY(rig.lib.IsOpen(1));
        QVERIFY(rig.timer1->Enabled());
        QCOMPARE(rig.timer1->Interval(), 1450);
        int ticks = 0;
        QObject::connect(rig.timer1.get(), &Timer::Tick, [&] { ++ticks; });
        rig.clock.Advance(3000);
        // The timer was set to 1450 ms at 300, so its ticks fall at 1750 and 3200, both before the
        // clock reaches 3400.
        QVERIFY(ticks >= 2); // nobody stops the timer any more
        QVERIFY(rig.lib.IsOpen(1));
        QCOMPARE(rig.events, QStringList{"start 1 300 @300"});
    }

    void portOpenedDuringTheYieldIsTakenBack() {
        Rig rig;
        rig.lib.AddPorts({1, 5});
        rig.clock.SetYieldHook([&] {
            // Limited to the first yield, the one before the engine opens its own port. Opening
            // COM5 again after the send would take the port away from the running attempt.
            if (rig.clock.YieldCount() == 1) QCOMPARE(rig.comm->OpenComm(5, 9600, 0, 0), 0);
        });
        rig.Start();
        rig.clock.Advance(300);
        // The port object was holding COM5 when the engine came to open COM1. COM5 must be closed
        // first, and the probe must go to COM1 alone.
        QCOMPARE(rig.lib.OpenPorts(), std::vector<int>{1});
        QCOMPARE(rig.lib.Writes(1).size(), std::size_t(1));
        QVERIFY(rig.lib.Writes(5).empty());
        QCOMPARE(rig.engine->CurrentState(), cAutoComm::AwaitReply);
    }
};

// Gives the tests a QCoreApplication without a GUI, which the delivery of deferred deletions
// relies on.
QTEST_GUILESS_MAIN(TestAutoComm)
#include "test_cAutoComm.moc"
