// SPDX-License-Identifier: GPL-3.0-or-later
// A long run of request/reply cycles through the window, cComm and the reply handling, on the
// recording serial layer and virtual time. The module's answers come at random moments, split at
// random places, and now and then wrong in one of the ways a line goes wrong. After every cycle each
// field the request blanked shows either nothing or exactly the value the module sent in that cycle;
// a clean reply must show its value.
//
// TK86_SOAK_SEED replays a run (the seed is printed); TK86_SOAK_CYCLES changes its length.
#include "codec/crc16.h"
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include "tests/support/procstats.h"
#include "tests/support/testenv.h"
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <QtTest>
#include <malloc.h>
#include <optional>
#include <random>

namespace {

constexpr int Port = 1;
constexpr std::uint8_t Station = 1;
// Under the address sanitizer every step costs several times more: a shorter run there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultCycles = 20000;
#else
constexpr int DefaultCycles = 100000;
#endif
// Virtual time given to each cycle: the latest piece of a reply, the quiet gap, the reply timer.
constexpr int CycleMs = 1400;

// Bytes in use on the heap: what the program holds, whatever the allocator keeps back from the system.
long HeapKiB() {
    return static_cast<long>(mallinfo2().uordblks / 1024);
}

void AppendCrc(tk86::ByteArray& b) {
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
}

// A signed value in tenths as the window writes it: "25.3", "25", "-0.5".
QString TenthsShown(int v) {
    const int whole = std::abs(v) / 10, tenth = std::abs(v) % 10;
    QString s = (v < 0 ? "-" : "") + QString::number(whole);
    if (tenth) s += '.' + QString::number(tenth);
    return s;
}

enum class Show { Tenths, Channel, Unsigned };

struct ReadCase {
    const char* button;
    std::uint16_t reg;
    int count;
    Show show;
    std::array<const char*, 4> fields;
};

const ReadCase Reads[] = {
    {"Command8", 0x28, 1, Show::Channel, {"CH1"}},
    {"Command11", 0x2B, 1, Show::Channel, {"CH4"}},
    {"Command12", 0x28, 4, Show::Channel, {"CH1", "CH2", "CH3", "CH4"}},
    {"Command22", 0x1F4, 4, Show::Tenths, {"just1", "just2", "just3", "just4"}},
    {"Command37", 0x20, 1, Show::Tenths, {"device_Temp"}},
    {"Command29", 0x21, 1, Show::Unsigned, {"random_ID"}},
    {"Command20", 0x1E, 1, Show::Unsigned, {"fhGPRSaddr"}},
};

enum class Fault { None, Split, LongSplit, BadCrc, Exception, Noise, Mute, OtherStation, Short, count };
const char* const FaultNames[] = {"none",  "split", "long split",    "bad trailer", "exception",
                                  "noise", "mute",  "other station", "short"};

} // namespace

class TestSoak : public QObject {
    Q_OBJECT

private slots:
    void cycles() {
        const quint32 seed = tests::SeedFrom("TK86_SOAK_SEED", 20261231u);
        const int cycles = tests::CountFrom("TK86_SOAK_CYCLES", DefaultCycles);
        qInfo("soak: seed %u, %d cycles (TK86_SOAK_SEED=%u replays this run)", seed, cycles, seed);
        std::mt19937 rng(seed);
        auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };

        WindowFixture fx;
        fx.lib.AddPort(Port);
        frmMain* w = fx.MakeWindow();
        w->AllowMonitor = true;
        auto* ports = w->findChild<QComboBox*>("ComboPort");
        auto* rates = w->findChild<QComboBox*>("Combt");
        ports->setCurrentIndex(0);
        rates->setCurrentIndex(rates->findText("9600"));
        w->findChild<QPushButton*>("cmdOpenPort")->click();
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0);
        w->findChild<QLineEdit*>("Slaveaddr")->setText(QString::number(Station));
        fx.messages.clear();

        // This cycle's answer, chosen before the press; the responder plays it.
        Fault fault = Fault::None;
        std::vector<std::int16_t> values;
        bool writeCycle = false;
        fx.lib.SetResponder(
            Port, [&](const tk86::ByteArray& req, int) -> std::optional<tk86::FakeSerialLib::Reply> {
                if (fault == Fault::Mute) return std::nullopt;
                tk86::ByteArray reply;
                if (writeCycle) {
                    reply.assign(req.begin(), req.end() - 2); // a write's echo
                } else {
                    reply = {req[0], 0x03, static_cast<std::uint8_t>(2 * values.size())};
                    for (std::int16_t v : values) {
                        reply.push_back(static_cast<std::uint8_t>(static_cast<std::uint16_t>(v) >> 8));
                        reply.push_back(static_cast<std::uint8_t>(v & 0xFF));
                    }
                }
                if (fault == Fault::Exception)
                    reply = {req[0], static_cast<std::uint8_t>(req[1] | 0x80), 0x02};
                if (fault == Fault::OtherStation) reply[0] = static_cast<std::uint8_t>(Station + 1);
                if (fault == Fault::Short) reply.resize(static_cast<std::size_t>(pick(1, 4)));
                AppendCrc(reply);
                if (fault == Fault::BadCrc) reply.back() ^= static_cast<std::uint8_t>(1 << pick(0, 7));

                tk86::FakeSerialLib::Reply r;
                const int start = pick(2, 60);
                if (fault == Fault::Noise) {
                    tk86::ByteArray noise(static_cast<std::size_t>(pick(1, 12)));
                    for (auto& b : noise)
                        b = static_cast<std::uint8_t>(pick(0, 255));
                    if (pick(0, 1))
                        reply.insert(reply.begin(), noise.begin(), noise.end());
                    else
                        reply.insert(reply.end(), noise.begin(), noise.end());
                }
                if (fault == Fault::Split || fault == Fault::LongSplit) {
                    const auto cut = static_cast<std::ptrdiff_t>(pick(1, static_cast<int>(reply.size()) - 1));
                    r.bytes.assign(reply.begin(), reply.begin() + cut);
                    r.delayMs = start;
                    const int gap = fault == Fault::Split ? pick(0, 90) : pick(100, 700);
                    r.pieces.push_back({start + gap, tk86::ByteArray(reply.begin() + cut, reply.end())});
                } else {
                    r.bytes = reply;
                    r.delayMs = start;
                }
                return r;
            });

        int falseValues = 0, lostValues = 0, shown = 0, blank = 0;
        std::array<int, static_cast<int>(Fault::count)> faults{};
        long rssEarly = 0, heapEarly = 0;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            const int roll = pick(0, 99);
            fault = roll < 55   ? Fault::None
                    : roll < 65 ? Fault::Split
                    : roll < 70 ? Fault::LongSplit
                                : static_cast<Fault>(
                                      pick(static_cast<int>(Fault::BadCrc), static_cast<int>(Fault::Short)));
            ++faults[static_cast<int>(fault)];
            writeCycle = pick(0, 9) == 0;

            if (writeCycle) {
                // An offset written: its echo is logged, never shown anywhere.
                const int tenths = pick(-32768, 32767);
                auto* just1 = w->findChild<QLineEdit*>("just1");
                just1->setText(TenthsShown(tenths));
                w->findChild<QPushButton*>("Command3")->click();
                fx.clock.Advance(CycleMs);
                if (just1->text() != TenthsShown(tenths)) {
                    ++falseValues;
                    qWarning("cycle %d: the write echo changed just1 to %s", cycle,
                             qPrintable(just1->text()));
                }
            } else {
                const ReadCase& rc = Reads[pick(0, int(std::size(Reads)) - 1)];
                values.clear();
                for (int i = 0; i < rc.count; ++i)
                    values.push_back(
                        static_cast<std::int16_t>(pick(0, 7) == 0 ? -2048 : pick(-32768, 32767)));
                w->findChild<QPushButton*>(rc.button)->click();
                fx.clock.Advance(CycleMs);
                const bool clean = fault == Fault::None || fault == Fault::Split;
                for (int i = 0; i < rc.count; ++i) {
                    const QString text =
                        w->findChild<QLineEdit*>(rc.fields[static_cast<std::size_t>(i)])->text();
                    const int v = values[static_cast<std::size_t>(i)];
                    QString expected;
                    if (rc.show == Show::Unsigned)
                        expected = QString::number(static_cast<std::uint16_t>(v));
                    else if (rc.show == Show::Channel && v == -2048)
                        expected = QStringLiteral("错误");
                    else
                        expected = TenthsShown(v);
                    if (text == expected) {
                        ++shown;
                    } else if (text == " ") {
                        ++blank;
                        if (clean) {
                            ++lostValues;
                            qWarning("cycle %d (%s): %s lost its value %s", cycle,
                                     FaultNames[static_cast<int>(fault)],
                                     rc.fields[static_cast<std::size_t>(i)], qPrintable(expected));
                        }
                    } else {
                        ++falseValues;
                        qWarning("cycle %d (%s): %s shows %s, the module sent %s", cycle,
                                 FaultNames[static_cast<int>(fault)], rc.fields[static_cast<std::size_t>(i)],
                                 qPrintable(text), qPrintable(expected));
                    }
                }
            }
            QCOMPARE(tests::Find<tk86::cComm>(w, "oComm")->DataLen(), 0);
            if (cycle % 1000 == 999) {
                // What a user does to a long log; and the layer's record of calls.
                w->findChild<QPushButton*>("Command23")->click();
                fx.lib.ClearLog();
                fx.lib.ClearWritten(Port);
            }
            if (cycle == cycles / 10) {
                rssEarly = procstats::RssKiB();
                heapEarly = HeapKiB();
            }
            if (falseValues + lostValues > 20) break; // enough to tell what went wrong
        }
        const long rssEnd = procstats::RssKiB(), heapEnd = HeapKiB();
        QString mix;
        for (int f = 0; f < static_cast<int>(Fault::count); ++f)
            mix += QStringLiteral(" %1=%2").arg(FaultNames[f]).arg(faults[static_cast<std::size_t>(f)]);
        qInfo(
            "soak: %d cycles, %d values shown, %d fields left blank, %d false, %d lost; heap %ld -> %ld KiB, "
            "VmRSS %ld -> %ld KiB;%s",
            cycles, shown, blank, falseValues, lostValues, heapEarly, heapEnd, rssEarly, rssEnd,
            qPrintable(mix));
        QCOMPARE(falseValues, 0);
        QCOMPARE(lostValues, 0);
        QVERIFY(fx.messages.empty());
        // Every entry the monitor logs changes its scroll bar's range, and the scroll area answers that
        // with a queued call of its own (some 200 bytes); virtual time never runs the event loop, so
        // those calls wait until the end. A cycle logs up to two entries. That much is allowed for.
        const long measured = cycles - cycles / 10;
        const long allowedKiB = 8 * 1024 + measured * 512 / 1024;
        QVERIFY2(
            heapEnd - heapEarly < allowedKiB,
            qPrintable(
                QStringLiteral("heap grew by %1 KiB over %2 cycles").arg(heapEnd - heapEarly).arg(measured)));
        w->close();
        QCOMPARE(fx.lib.OpenPorts(), std::vector<int>{});
    }
};

QTEST_MAIN(TestSoak)
#include "test_soak.moc"
