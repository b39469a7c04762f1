// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated module's line rules: rates, character times, who it hears, framing by gaps, faults.
#include "codec/crc16.h"
#include "sim/faults.h"
#include "sim/framer.h"
#include "sim/line.h"

#include <QtTest>

using namespace tk86;
using namespace tk86::sim;

// Checks the line rules as plain function calls, with no process, port or real clock. Line
// settings are given as table indices in the order baud, stop bits, parity, while the peer is
// given as a real rate and a two-stop-bits flag. The framer gets its time as microsecond numbers
// from the caller, so gaps can be tested to the exact microsecond. The fault helpers are tried one
// by one on small inputs.
class TestSimLine : public QObject {
    Q_OBJECT
private slots:
    void baudTable_data() {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("rate");
        // The position in this list is the index the module stores, so the order matters.
        const int rates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200};
        for (int i = 0; i < 12; ++i)
            QTest::newRow(qPrintable(QString::number(rates[i]))) << i << rates[i];
    }
    void baudTable() {
        QFETCH(int, index);
        QFETCH(int, rate);
        QCOMPARE(BaudRateOf(index), rate);
        QCOMPARE(BaudIndexOf(rate), std::optional<int>(index));
        QCOMPARE(BaudIndexOf(std::to_string(rate)), std::optional<int>(index));
    }
    void baudOutsideTable() {
        QCOMPARE(BaudRateOf(-1), -1);
        QCOMPARE(BaudRateOf(12), -1);
        QVERIFY(!BaudIndexOf(14400));
        // Only the exact decimal text of a rate is taken; a leading zero is refused although the
        // number would match.
        QVERIFY(!BaudIndexOf(std::string_view("09600")));
        QVERIFY(!BaudIndexOf(std::string_view("")));
    }

    void characterTime_data() {
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("stopIndex");
        QTest::addColumn<int>("parityIndex");
        QTest::addColumn<double>("micros");
        // Ten bits: one start, eight data, one stop. Stop indices 0, 1 and 2 stand for 1, 1.5 and
        // 2 bits, and any parity adds one bit.
        QTest::newRow("9600 8N1") << 5 << 0 << 0 << 10e6 / 9600;
        QTest::newRow("9600 8N2") << 5 << 2 << 0 << 11e6 / 9600;
        QTest::newRow("9600 8E1") << 5 << 0 << 2 << 11e6 / 9600;
        QTest::newRow("115200 8N1.5") << 11 << 1 << 0 << 10.5e6 / 115200;
        // 1 start + 8 data + 1 parity + 2 stop = 12 bits, 40000 microseconds each at 300 bit/s.
        QTest::newRow("300 8O2") << 0 << 2 << 1 << 12e6 / 300;
    }
    void characterTime() {
        QFETCH(int, baudIndex);
        QFETCH(int, stopIndex);
        QFETCH(int, parityIndex);
        QFETCH(double, micros);
        QVERIFY(qFuzzyCompare(CharacterMicros({baudIndex, stopIndex, parityIndex}), micros));
    }

    void hears_data() {
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("stopIndex");
        QTest::addColumn<int>("peerRate");
        QTest::addColumn<bool>("peerTwoStop");
        QTest::addColumn<bool>("heard");
        QTest::newRow("same 9600 1") << 5 << 0 << 9600 << false << true;
        QTest::newRow("peer faster") << 5 << 0 << 19200 << false << false;
        QTest::newRow("peer slower") << 5 << 0 << 4800 << false << false;
        QTest::newRow("peer two stop bits") << 5 << 0 << 9600 << true << false;
        // The rule has two directions: a module set to one stop bit does not hear a peer with two,
        // and one set to two does not hear a peer with one.
        QTest::newRow("module two stop bits") << 5 << 2 << 9600 << true << true;
        QTest::newRow("module two, peer one") << 5 << 2 << 9600 << false << false;
        // The peer has only one or two stop bits, so a module set to 1.5 is matched with two.
        QTest::newRow("1.5 hears two") << 11 << 1 << 115200 << true << true;
        QTest::newRow("1.5 not one") << 11 << 1 << 115200 << false << false;
        QTest::newRow("43000 exactly") << 8 << 0 << 43000 << false << true;
        QTest::newRow("no rate") << 5 << 0 << 0 << false << false;
    }
    void hears() {
        QFETCH(int, baudIndex);
        QFETCH(int, stopIndex);
        QFETCH(int, peerRate);
        QFETCH(bool, peerTwoStop);
        QFETCH(bool, heard);
        QCOMPARE(Hears({baudIndex, stopIndex, 0}, {peerRate, peerTwoStop}), heard);
        // Parity is never part of it.
        QCOMPARE(Hears({baudIndex, stopIndex, 2}, {peerRate, peerTwoStop}), heard);
    }

    void framerWaitsForGap() {
        Framer f;
        f.SetCharacterMicros(10e6 / 9600); // 3.5 characters: about 3.6 ms
        const std::uint8_t a[] = {0x01, 0x03, 0x00};
        const std::uint8_t b[] = {0x28, 0x00, 0x01, 0x04, 0x02};
        ByteArray frame;
        QVERIFY(!f.Collecting());
        QVERIFY(!f.Take(0, frame));
        f.Add(a, 3, 1000);
        QVERIFY(f.Collecting());
        // Only 2000 microseconds have passed since the last byte, less than the gap of 3645.
        QVERIFY(!f.Take(3000, frame));
        f.Add(b, 5, 3000); // within the gap: same frame
        // The second Add restarted the gap: 5000 have passed since the first bytes, but only 3000
        // since the last.
        QVERIFY(!f.Take(6000, frame));
        // 3.5 x 1041.67 is 3645.83, cut to whole microseconds.
        QCOMPARE(f.DueMicros(), 3000 + 3645);
        // The due time itself already counts as the end of the frame.
        QVERIFY(f.Take(6645, frame));
        QCOMPARE(frame, (ByteArray{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02}));
        QVERIFY(!f.Collecting());
    }
    void framerGapHasFloor_data() {
        QTest::addColumn<double>("charMicros");
        QTest::addColumn<int>("gap");
        // 3.5 characters would be only 303 microseconds here, so the floor of 500 applies.
        QTest::newRow("115200") << 10e6 / 115200 << 500;
        QTest::newRow("9600") << 10e6 / 9600 << 3645;
        QTest::newRow("300") << 10e6 / 300 << 116666;
    }
    void framerGapHasFloor() {
        QFETCH(double, charMicros);
        QFETCH(int, gap);
        Framer f;
        f.SetCharacterMicros(charMicros);
        const std::uint8_t x = 0;
        // Added at time 0, so the due time is the gap itself.
        f.Add(&x, 1, 0);
        QCOMPARE(f.DueMicros(), gap);
    }
    void framerDropsGarbage() {
        Framer f;
        // One byte more than the longest frame the framer keeps.
        std::vector<std::uint8_t> junk(Framer::MaxFrame + 1, 0xAA);
        f.Add(junk.data(), junk.size(), 0);
        ByteArray frame;
        QVERIFY(f.Collecting());
        // Take returns false here although the gap is long over, yet it must clear the state.
        // Otherwise the next good frame would be swallowed with the garbage.
        QVERIFY(!f.Take(1000000, frame)); // the garbage ends without a frame
        QVERIFY(!f.Collecting());
        const std::uint8_t ok[] = {1, 2, 3};
        f.Add(ok, 3, 2000000);
        QVERIFY(f.Take(3000000, frame));
        QCOMPARE(frame.size(), std::size_t(3));
    }

    void faultNames_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("fault");
        QTest::newRow("exception") << "exception" << int(Fault::Exception);
        QTest::newRow("badcrc") << "badcrc" << int(Fault::BadCrc);
        QTest::newRow("noise") << "noise" << int(Fault::Noise);
        QTest::newRow("flood") << "flood" << int(Fault::Flood);
        QTest::newRow("slow") << "slow" << int(Fault::Slow);
        QTest::newRow("vanish") << "vanish" << int(Fault::Vanish);
        QTest::newRow("mute") << "mute" << int(Fault::Mute);
    }
    void faultNames() {
        QFETCH(QString, name);
        QFETCH(int, fault);
        const auto f = FaultByName(name.toStdString());
        QVERIFY(f);
        QCOMPARE(int(*f), fault);
        // Names are matched by case, so the upper-case form is unknown.
        QVERIFY(!FaultByName(name.toUpper().toStdString()));
    }
    void faultSetCombines() {
        FaultSet s;
        QVERIFY(s.Empty());
        s.Add(Fault::Slow);
        s.Add(Fault::BadCrc);
        QVERIFY(s.Has(Fault::Slow) && s.Has(Fault::BadCrc));
        QVERIFY(!s.Has(Fault::Mute));
    }
    void corruptTrailerBreaksCheck() {
        // A valid reply with one register, 0x00FD, and its CRC in the last two bytes.
        ByteArray reply{0x01, 0x03, 0x02, 0x00, 0xFD, 0x79, 0xC5};
        QVERIFY(CheckCRC(reply, 7));
        CorruptTrailer(reply);
        QVERIFY(!CheckCRC(reply, 7));
        QCOMPARE(reply[4], std::uint8_t(0xFD)); // the values are untouched
    }
    void slowSplitsInTheMiddle_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("split");
        QTest::newRow("5") << 5 << 2;
        QTest::newRow("7") << 7 << 3;
        QTest::newRow("13") << 13 << 6;
        // Half of one byte rounds down to 0, which would leave the first part empty; the split is
        // 1 instead.
        QTest::newRow("1") << 1 << 1;
    }
    void slowSplitsInTheMiddle() {
        QFETCH(int, size);
        QFETCH(int, split);
        QCOMPARE(int(SlowSplitPoint(static_cast<std::size_t>(size))), split);
    }
    void randomBytesVary() {
        // The fixed seed makes the run repeatable. Two draws from one generator must differ, which
        // shows that the caller's generator moves on.
        std::mt19937 rng(42);
        const auto a = RandomBytes(rng, 64);
        const auto b = RandomBytes(rng, 64);
        QCOMPARE(a.size(), std::size_t(64));
        QVERIFY(a != b);
    }
};

QTEST_GUILESS_MAIN(TestSimLine)
#include "test_simline.moc"
