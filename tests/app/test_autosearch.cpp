// SPDX-License-Identifier: GPL-3.0-or-later
// The main window's auto-search on the recording fake line and virtual time: the click of the hidden
// Command1, the monitor lines of a scan, the port and rate selected, and closing the window mid-scan.
#include "app/startup/language.h"
#include "app/window/frmMain.h"
#include "codec/hexframe.h"
#include "detect/cAutoComm.h"
#include "device/registers.h"
#include "platform/messagebox.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "tests/support/controls.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"
#include "tests/support/windowfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>
#include <set>

using namespace tk86;

namespace {

// The byte count 0A announces ten data bytes, which is five registers and matches the five the
// probe asks for. With three bytes ahead of them and a two-byte trailer, the reply is 15 bytes
// long.
const ByteArray Answer = {0x00, 0x03, 0x0A, 0x00, 0x07, 0x00, 0x00, 0x00,
                          0x00, 0x00, 0x00, 0x00, 0x00, 0x5A, 0xA5};

// One expected attempt of a scan: the port and rate tried, and whether an answer is expected
// there. Expected() turns a list of these into monitor lines.
struct Line {
    int port;
    int rate;
    bool ok;
};

// A window on a fake line under virtual time.
struct WindowRig : tests::VirtualLine {
    std::unique_ptr<frmMain> window;
    // Becomes null by itself once the engine is deleted, so a test can tell an engine that still
    // awaits its deferred delete from one that is gone.
    QPointer<cAutoComm> engine;

    // The ports must be on the fake line before the window is made, because the window fills its
    // port list as it loads.
    explicit WindowRig(const QList<int>& ports) {
        for (int p : ports)
            lib.AddPort(p);
        window = std::make_unique<frmMain>(lib);
    }
    // The window goes first, then the deletes it left queued are run, all while the clock and the
    // serial layer in the base class still exist. Left to the members' own destruction, nothing
    // would run those queued deletes here.
    ~WindowRig() {
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    template <class T> T* Find(const char* name) const {
        return window->findChild<T*>(QString::fromLatin1(name));
    }
    QPushButton* Command1() const { return Find<QPushButton>("Command1"); }
    // Puts a module on a port that answers the exact probe frame, and only at the given rates. Any
    // other bytes or rate get no reply, so that attempt times out. The lambda holds copies of the
    // probe, rates and delay because it is called long after this method has returned.
    void Module(int port, std::set<int> rates, int delayMs) {
        const ByteArray probe = *CompleteFrame(ProbeRequestText);
        lib.SetResponder(port,
                         [=](const ByteArray& written, int baud) -> std::optional<FakeSerialLib::Reply> {
                             if (written != probe || !rates.count(baud)) return std::nullopt;
                             return FakeSerialLib::Reply{Answer, delayMs, {}};
                         });
    }
    // Command1 is hidden, but click() works on a hidden button as long as it is enabled. The
    // engine is looked up right after the click, while the window still has it under its name.
    void Click() {
        Command1()->click();
        engine = tests::Find<tk86::cAutoComm>(window, "oAC");
    }
    // Command1 is disabled while a search runs, so its being enabled again marks the end. Call
    // this after Click(): before it the button is already enabled and the condition holds at once.
    // The limit is 300 seconds of virtual time.
    bool RunToEnd() {
        return clock.AdvanceUntil([this] { return Command1()->isEnabled(); }, 300000);
    }
    QStringList MonitorLines() const { return window->MonitorText().split(QStringLiteral("\r\n")); }
};

// The monitor's lines of a scan, in Chinese or in English.
QStringList Expected(const QList<Line>& attempts, const ByteArray* reply, bool english = false) {
    const auto text = [english](const char* chinese, const char* inEnglish) {
        return english ? QString::fromUtf8(inEnglish) : QString::fromUtf8(chinese);
    };
    QStringList out;
    for (const auto& a : attempts) {
        const QString what = text("COM-%1, 波特率 = %2", "COM-%1, baud rate = %2").arg(a.port).arg(a.rate);
        out << text("开始检测: ", "Trying: ") + what;
        // The reply is logged between the attempt's first and last line, as a heading and then the
        // bytes indented by four spaces.
        if (a.ok && reply)
            out << text("收到: ", "Got: ")
                << QStringLiteral("    ") + QString::fromStdString(GetHEXString(*reply));
        out << text("完成检测: ", "Tried: ") + what +
                   (a.ok ? text(", 通讯正常", ", answered") : text(", 通讯超时", ", timed out"));
    }
    // The empty last entry stands for what split() yields after the final line break of the
    // monitor text.
    out << text("检测完成!", "Search done!") << QString();
    return out;
}

} // namespace

Q_DECLARE_METATYPE(QList<Line>)

class TestAutoSearch : public QObject {
    Q_OBJECT
    tests::TestSession session_;

private slots:
    // A scan never shows a message box.
    void cleanup() {
        // The language outlives a single test, so a row run in English would otherwise carry over
        // into the next one.
        tk86::UseLanguage(tk86::Language::Chinese);
        QVERIFY2(session_.messages.isEmpty(), qPrintable(session_.Texts().join('|')));
        session_.messages.clear();
    }

    // Once a search has started, the module's rate is unknown: its 设置 asks for a selection, as for
    // any list without one, and writes nothing.
    void rateWriteAsksAfterASearch() {
        // This inner session collects the message expected here, so the class's own session stays
        // empty for the check in cleanup().
        tests::TestSession session;
        WindowRig rig({1});
        // A rate is selected beforehand so that the search has something to clear.
        rig.Find<QComboBox>("bt")->setCurrentIndex(5);
        rig.Click();
        QVERIFY(rig.RunToEnd());
        rig.Find<QComboBox>("ComboPort")->setCurrentIndex(0);
        rig.Find<QComboBox>("Combt")->setCurrentIndex(5);
        rig.Find<QPushButton>("cmdOpenPort")->click();
        // With a valid station, the missing rate selection is the one thing left to refuse.
        rig.Find<QLineEdit>("Slaveaddr")->setText("1");
        // Drops the scan's probes from the record, so that a write found below could only come
        // from the button.
        rig.lib.ClearWritten(1);
        rig.Find<QPushButton>("Command6")->click();
        QCOMPARE(session.Texts(), QStringList{QStringLiteral("请先选择\r\n")});
        QVERIFY(rig.lib.Writes(1).empty());
    }

    void clickBlanksAndStarts() {
        WindowRig rig({1});
        rig.Find<QLineEdit>("CH1")->setText("23.5");
        rig.Find<QLineEdit>("just1")->setText("0.3");
        rig.Find<QLineEdit>("fhGPRSaddr")->setText("7");
        rig.Find<QComboBox>("bt")->setCurrentIndex(5);
        QVERIFY(rig.Command1()->isHidden());
        const QString before = rig.window->MonitorText();
        rig.Click();
        // A blanked field holds one space, not an empty string.
        QCOMPARE(rig.Find<QLineEdit>("CH1")->text(), QStringLiteral(" "));
        QCOMPARE(rig.Find<QLineEdit>("just1")->text(), QStringLiteral(" "));
        QCOMPARE(rig.Find<QLineEdit>("fhGPRSaddr")->text(), QStringLiteral(" "));
        // The module's rate is blank until read: no rate nobody read is shown, or written by 设置.
        QCOMPARE(rig.Find<QComboBox>("bt")->currentIndex(), -1);
        QCOMPARE(rig.Find<QComboBox>("bt")->currentText(), QString());
        QVERIFY(!rig.Command1()->isEnabled());
        QVERIFY(rig.Command1()->isHidden());
        QCOMPARE(tests::Pending(rig.window), -1);
        QVERIFY(rig.engine);
        // Nothing is logged at the click; the first attempt comes 300 ms later, with the probe.
        QCOMPARE(rig.window->MonitorText(), before);
        // Stops one millisecond short of the first attempt, so that the next step pins the delay
        // to exactly 300 ms.
        rig.clock.Advance(299);
        QVERIFY(rig.lib.Writes(1).empty());
        rig.clock.Advance(1);
        QCOMPARE(rig.lib.Writes(1).size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(GetHEXString(rig.lib.Writes(1).front())),
                 QStringLiteral("00 03 00 00 00 05 84 18"));
    }

    void monitorLines_data() {
        QTest::addColumn<bool>("allowMonitor");
        QTest::addColumn<bool>("module");
        QTest::addColumn<QList<Line>>("attempts");
        QTest::addColumn<bool>("english");
        // A scan ends at its first reply, so a module answering on COM1 at 300 makes this a single
        // attempt.
        const QList<Line> found = {{1, 300, true}};
        QList<Line> none;
        // Only COM2 exists in these rows. A port that cannot be opened is tried once, at 300,
        // while COM2 goes through all 11 rates, which gives 15 + 11 = 26 attempts.
        for (int port = 1; port <= 16; ++port) {
            if (port != 2) {
                none << Line{port, 300, false};
                continue;
            }
            for (int rate : {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200})
                none << Line{port, rate, false};
        }
        QTest::newRow("reply on COM1 at 300") << true << true << found << false;
        QTest::newRow("reply on COM1 at 300, monitor off") << false << true << found << false;
        QTest::newRow("nothing found") << true << false << none << false;
        QTest::newRow("nothing found, monitor off") << false << false << none << false;
        QTest::newRow("reply on COM1 at 300, in English") << true << true << found << true;
        QTest::newRow("nothing found, in English") << true << false << none << true;
    }
    void monitorLines() {
        QFETCH(bool, allowMonitor);
        QFETCH(bool, module);
        QFETCH(QList<Line>, attempts);
        QFETCH(bool, english);
        tk86::UseLanguage(english ? tk86::Language::English : tk86::Language::Chinese);
        auto rig = std::make_unique<WindowRig>(module ? QList<int>{1} : QList<int>{2});
        // A reply that comes 900 ms after the probe must still count, so the attempt has to wait
        // longer than that.
        if (module) rig->Module(1, {300}, 900);
        // The rows with the monitor off expect the same lines: a scan is logged whatever this flag
        // says.
        rig->window->AllowMonitor = allowMonitor;
        const int before = rig->MonitorLines().size() - 1; // the last entry is the empty line to come
        rig->Click();
        QVERIFY(rig->RunToEnd());
        QCOMPARE(rig->MonitorLines().mid(before), Expected(attempts, module ? &Answer : nullptr, english));
        if (!module) {
            QCOMPARE(rig->Find<QLineEdit>("CH1")->text(), QStringLiteral(" "));
            QCOMPARE(rig->Find<QComboBox>("bt")->currentIndex(), -1);
            QCOMPARE(rig->Find<QComboBox>("ComboPort")->currentText(), QStringLiteral("COM2"));
            // A scan without a reply leaves Timer1 at 10 ms, whereas one that found a module
            // leaves it at 300.
            QCOMPARE(tests::Ctl<tk86::Timer>(rig->window, "Timer1")->Interval(), 10);
        }
    }

    void replySelectsPortAndRate_data() {
        QTest::addColumn<QList<int>>("listed");
        QTest::addColumn<int>("port");
        QTest::addColumn<int>("rate");
        QTest::addColumn<QString>("portShown");
        QTest::newRow("COM3 at 9600") << QList<int>{1, 3} << 3 << 9600 << "COM3";
        QTest::newRow("57600 is not taken for 43000") << QList<int>{2} << 2 << 57600 << "COM2";
        QTest::newRow("115200") << QList<int>{1} << 1 << 115200 << "COM1";
        // COM5 joins the line after the list was built. The scan still finds it and selects its
        // rate, but there is no entry to select for the port.
        QTest::newRow("a port without a list entry keeps the port selection")
            << QList<int>{1, 2} << 5 << 1200 << "COM1";
    }
    void replySelectsPortAndRate() {
        QFETCH(QList<int>, listed);
        QFETCH(int, port);
        QFETCH(int, rate);
        QFETCH(QString, portShown);
        WindowRig rig(listed);
        // Both lists start at their first entry, so a different selection afterwards comes from
        // the reply.
        rig.Find<QComboBox>("ComboPort")->setCurrentIndex(0);
        rig.Find<QComboBox>("Combt")->setCurrentIndex(0);
        rig.lib.AddPort(port); // the list is built at the window's load; the module may come after it
        rig.Module(port, {rate}, 40);
        rig.Click();
        QVERIFY(rig.RunToEnd());
        QCOMPARE(rig.Find<QComboBox>("ComboPort")->currentText(), portShown);
        QCOMPARE(rig.Find<QComboBox>("Combt")->currentText(), QString::number(rate));
        // The search is over: port closed, engine released, Timer1 stopped at the interval it last had.
        QVERIFY(rig.lib.OpenPorts().empty());
        // The engine can no longer be found by name in the window, yet the object lives until the
        // deferred deletes run.
        QVERIFY(!tests::Find<tk86::cAutoComm>(rig.window, "oAC"));
        QVERIFY(rig.engine);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.engine);
        QVERIFY(!tests::Ctl<tk86::Timer>(rig.window, "Timer1")->Enabled());
        QCOMPARE(tests::Ctl<tk86::Timer>(rig.window, "Timer1")->Interval(), 300);
        QCOMPARE(tests::Pending(rig.window), -1);
        QVERIFY(rig.MonitorLines().contains(QStringLiteral("    ") +
                                            QString::fromStdString(GetHEXString(Answer))));
    }

    // The window's own reply-timer handler runs first on each tick and only stops Timer1; the scan
    // must go on regardless.
    void windowTimerListenerFirstDoesNotHaltTheScan() {
        WindowRig rig({1});
        rig.Module(1, {2400}, 40);
        int windowTicks = 0;
        // Connected before the click, so this slot runs ahead of those connected to the timer
        // later: Qt calls slots in the order of connection.
        QObject::connect(tests::Ctl<tk86::Timer>(rig.window, "Timer1"), &Timer::Tick, rig.window.get(), [&] {
            ++windowTicks;
            tests::Ctl<tk86::Timer>(rig.window, "Timer1")->SetEnabled(false);
        });
        rig.Click();
        QVERIFY(rig.RunToEnd());
        // 2400 is the fourth rate tried on COM1, after 300, 600 and 1200, so the timer must have
        // ticked at least once for each of four attempts.
        QVERIFY(windowTicks >= 4);
        QCOMPARE(rig.Find<QComboBox>("Combt")->currentText(), QStringLiteral("2400"));
    }

    void closeDuringAYield_data() {
        // Each attempt yields twice, first between close and open, then after the send. Odd
        // numbers are thus the first kind and even ones the second; 6 is the send of the third
        // attempt.
        QTest::addColumn<int>("yield");
        QTest::addColumn<bool>("destroy");
        QTest::newRow("between close and open") << 1 << false;
        QTest::newRow("after the send") << 2 << false;
        QTest::newRow("between close and open, window deleted") << 1 << true;
        QTest::newRow("after the send, window deleted") << 2 << true;
        QTest::newRow("a later attempt, after the send") << 6 << false;
    }
    void closeDuringAYield() {
        QFETCH(int, yield);
        QFETCH(bool, destroy);
        WindowRig rig({1});
        int yields = 0;
        rig.clock.SetYieldHook([&] {
            // Counting goes on after the chosen yield, so the later comparison also shows that the
            // scan yielded no more once the window was closed.
            if (++yields != yield) return;
            rig.window->close();
            // Deletes the window from inside the yield, while the scan's own code is still on the
            // call stack. release() then makes the unique_ptr give up the pointer, which would
            // otherwise be deleted a second time.
            if (destroy) {
                rig.window->deleteLater();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
                rig.window.release(); // deleted just now
            }
        });
        rig.Click();
        // Taken after the click but before the first attempt, which comes 300 ms later, so opens
        // made earlier are not counted as the scan's.
        const int opensBefore = rig.lib.Count("sio_open", 1);
        rig.clock.Advance(20000);
        QCOMPARE(yields, yield);
        QVERIFY(rig.lib.OpenPorts().empty());
        // Opens of COM1 by the scan: one per attempt that reached its open, none after the close.
        const int attempts = (yield + 1) / 2;
        // An odd yield comes before its attempt's open, so that attempt does not count: yield 1
        // gives 0 opens, yield 2 gives 1 and yield 6 gives 3.
        QCOMPARE(rig.lib.Count("sio_open", 1) - opensBefore, yield % 2 == 1 ? attempts - 1 : attempts);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!rig.engine);
        // The pointer is null in the rows that deleted the window. In the others, closing alone
        // must have released both the engine and the port object.
        if (rig.window) {
            QVERIFY(!tests::Find<tk86::cAutoComm>(rig.window, "oAC"));
            QVERIFY(!tests::Find<tk86::cComm>(rig.window, "oComm"));
        }
    }
};

QTEST_MAIN(TestAutoSearch)
#include "test_autosearch.moc"
