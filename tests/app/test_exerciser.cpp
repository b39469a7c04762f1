// SPDX-License-Identifier: GPL-3.0-or-later
// A window exerciser: thousands of random clicks, list selections and typed texts on the named
// controls of the main window, with opening and closing the port, reads, writes, the auto-search and
// closing the window at random moments, against a scripted module on virtual time. Nothing may crash,
// every box shown is one of the tool's messages, and no port is left open when the window is gone.
//
// TK86_EXERCISE_SEED replays a run (the seed is printed); TK86_EXERCISE_STEPS changes its length.
#include "codec/crc16.h"
#include "platform/timer.h"
#include "tests/support/controls.h"
#include "tests/support/testenv.h"
#include "tests/support/windowfixture.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest>
#include <optional>
#include <random>

namespace {

const QStringList Texts = {"",     " ",    "1",    "0",      "255",   "256", "-1",     "2.5",
                           "abc",  "1e3",  "0x10", "1,5",    "-0",    "３",  "3276.7", "-3276.8",
                           "9600", "COM1", "K",    "PT1000", "\t7\t", "1.05"};

// Every box the window may show: the fixed texts and the refusals of typed values.
const QStringList KnownMessages = {"串口未打开!",
                                   "请先选择\r\n",
                                   "发送失败!",
                                   "未发现串口!",
                                   "站地址须为0到255之间的整数!",
                                   "新站地址须为0到255之间的整数!",
                                   "CH1偏移值须为-3276.8到3276.7之间的数字!",
                                   "CH2偏移值须为-3276.8到3276.7之间的数字!",
                                   "CH3偏移值须为-3276.8到3276.7之间的数字!",
                                   "CH4偏移值须为-3276.8到3276.7之间的数字!"};

} // namespace

class TestExerciser : public QObject {
    Q_OBJECT

private slots:
    // Found by the exerciser: the window closed while a reply was awaited, and the reply timer then ran
    // into the released serial port object.
    void closeWhileReplyAwaited() {
        WindowFixture fx;
        fx.lib.AddPort(1);
        frmMain* w = fx.MakeWindow();
        w->findChild<QComboBox*>("ComboPort")->setCurrentIndex(0);
        w->findChild<QComboBox*>("Combt")->setCurrentIndex(5);
        w->findChild<QPushButton*>("cmdOpenPort")->click();
        w->findChild<QLineEdit*>("Slaveaddr")->setText("1");
        w->findChild<QPushButton*>("Command8")->click();
        fx.lib.Arrive(1, {0x01, 0x03, 0x02, 0x00, 0xFD, 0x79, 0xC5});
        fx.clock.Advance(200); // received, the reply timer running
        QVERIFY(tests::Ctl<tk86::Timer>(w, "Timer1")->Enabled());
        w->close();
        fx.clock.Advance(1000);
        QCOMPARE(fx.lib.OpenPorts(), std::vector<int>{});
        QCOMPARE(w->findChild<QLineEdit*>("CH1")->text(), QString(" "));
    }

    void randomUse() {
        const quint32 seed = tests::SeedFrom("TK86_EXERCISE_SEED", 86u);
        const int steps = tests::CountFrom("TK86_EXERCISE_STEPS", 6000);
        qInfo("exerciser: seed %u, %d steps (TK86_EXERCISE_SEED=%u replays this run)", seed, steps, seed);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        WindowFixture fx;
        fx.lib.AddPorts({1, 2, 3});
        // A module on port 2 that answers most requests, sometimes badly, sometimes in pieces.
        auto responder = [&](const tk86::ByteArray& req, int) -> std::optional<tk86::FakeSerialLib::Reply> {
            if (req.size() < 2 || pick(0, 9) == 0) return std::nullopt;
            tk86::ByteArray reply;
            if (req[1] == 0x03 && req.size() >= 6) {
                const int count = std::min<int>(req[5], 8);
                reply = {req[0], 0x03, static_cast<std::uint8_t>(2 * count)};
                for (int i = 0; i < 2 * count; ++i)
                    reply.push_back(static_cast<std::uint8_t>(pick(0, 255)));
            } else {
                reply.assign(req.begin(), req.end() - std::min<std::ptrdiff_t>(2, std::ssize(req)));
            }
            std::uint8_t lo = 0, hi = 0;
            tk86::GetCRC(reply, static_cast<int>(reply.size()), lo, hi);
            reply.push_back(lo);
            reply.push_back(hi);
            if (pick(0, 7) == 0) reply.back() ^= 1;
            tk86::FakeSerialLib::Reply r;
            r.delayMs = pick(1, 80);
            if (pick(0, 3) == 0 && reply.size() > 2) {
                const auto cut = static_cast<std::ptrdiff_t>(pick(1, static_cast<int>(reply.size()) - 1));
                r.bytes.assign(reply.begin(), reply.begin() + cut);
                r.pieces.push_back(
                    {r.delayMs + pick(0, 400), tk86::ByteArray(reply.begin() + cut, reply.end())});
            } else {
                r.bytes = reply;
            }
            return r;
        };
        fx.lib.SetResponder(2, responder);

        frmMain* w = fx.MakeWindow();
        int windows = 1, clicks = 0, selections = 0, typed = 0, closes = 0, vanishes = 0;
        for (int step = 0; step < steps; ++step) {
            const int what = pick(0, 99);
            if (what < 40) {
                auto buttons = w->findChildren<QPushButton*>();
                buttons.removeIf([](QPushButton* b) { return b->objectName().isEmpty(); });
                QPushButton* b = buttons[pick(0, int(buttons.size()) - 1)];
                // Hidden or disabled buttons cannot be pressed by a user; Command1 is the hidden
                // auto-search, pressed as its own entry point.
                if (b->isEnabled() && (b->isVisibleTo(w) || b->objectName() == "Command1")) {
                    b->click();
                    ++clicks;
                }
            } else if (what < 60) {
                auto boxes = w->findChildren<QComboBox*>();
                boxes.removeIf([](QComboBox* c) { return c->objectName().isEmpty(); });
                QComboBox* c = boxes[pick(0, int(boxes.size()) - 1)];
                if (c->isEditable() && pick(0, 2) == 0)
                    c->setEditText(Texts[pick(0, int(Texts.size()) - 1)]);
                else
                    c->setCurrentIndex(pick(-1, c->count() - 1));
                ++selections;
            } else if (what < 78) {
                auto edits = w->findChildren<QLineEdit*>();
                edits.removeIf([](QLineEdit* e) {
                    return e->objectName().isEmpty() || e->objectName().startsWith("qt_");
                });
                QLineEdit* e = edits[pick(0, int(edits.size()) - 1)];
                QString text = Texts[pick(0, int(Texts.size()) - 1)];
                if (pick(0, 9) == 0)
                    text = QString(pick(1, 300), QChar(pick(0, 1) ? pick(0x20, 0x7E) : pick(0x4E00, 0x9FA5)));
                e->setText(text);
                ++typed;
            } else if (what < 97) {
                fx.clock.Advance(static_cast<std::uint64_t>(pick(0, 700)));
            } else if (what < 98) {
                // The adapter of port 2 pulled out, or plugged back in.
                if (fx.lib.Present(2)) {
                    fx.lib.RemovePort(2);
                } else {
                    fx.lib.AddPort(2);
                }
                ++vanishes;
            } else {
                // The user closes the window at a random moment, and starts the tool again.
                w->close();
                QCOMPARE(fx.lib.OpenPorts(), std::vector<int>{});
                fx.clock.Advance(static_cast<std::uint64_t>(pick(0, 500)));
                fx.windows.clear();
                fx.lib.AddPort(2);
                w = fx.MakeWindow();
                ++closes;
                ++windows;
            }
            for (const tests::ShownMessage& m : fx.messages)
                QVERIFY2(KnownMessages.contains(m.text), qPrintable(m.text));
            fx.messages.clear();
        }
        fx.clock.Advance(5000);
        w->close();
        QCOMPARE(fx.lib.OpenPorts(), std::vector<int>{});
        qInfo("exerciser: %d clicks, %d selections, %d texts typed, %d adapter changes, %d windows closed "
              "early, "
              "%d windows",
              clicks, selections, typed, vanishes, closes, windows);
    }
};

QTEST_MAIN(TestExerciser)
#include "test_exerciser.moc"
