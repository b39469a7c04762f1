// SPDX-License-Identifier: GPL-3.0-or-later
// The simulated module's register bank: reads, writes, exceptions, restart, live temperatures.
#include "device/registers.h"
#include "sim/drift.h"
#include "sim/model.h"

#include <QtTest>

using namespace tk86;
using namespace tk86::sim;

using Words = QList<int>;

namespace {

// Runs the register bank directly: each test builds a RegisterModel from a start state, reads or
// writes registers, and compares words and exception codes. Time is an argument in milliseconds,
// so drifting temperatures can be read at chosen moments and read again with the same result. The
// model keeps stored settings apart from the active ones, and only an accepted restart write
// carries the first over to the second. Temperatures and offsets are tenths of a degree in signed
// 16-bit words.
ModelStart DefaultStart() {
    ModelStart s;
    // A fixed value, so that the register can be compared with a known word.
    s.randomId = 0xBEEF;
    return s;
}

// Returns the single entry -1 when the read is refused. That cannot be mistaken for data, because
// words come back unsigned, from 0 to 65535; a stored -5 reads as 0xFFFB.
Words ReadWords(const RegisterModel& m, int first, int count, std::int64_t ms = 0) {
    std::vector<std::uint16_t> out;
    if (m.Read(static_cast<std::uint16_t>(first), count, ms, out) != Exception::None) return {-1};
    return Words(out.begin(), out.end());
}

} // namespace

class TestSimModel : public QObject {
    Q_OBJECT
private slots:
    void reads_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<Words>("expected");
        QTest::newRow("probe block") << 0x0000 << 5 << Words{0x0086, 0x0104, 0x0004, 0, 0};
        QTest::newRow("station address") << 0x001E << 1 << Words{1};
        QTest::newRow("baud index 9600") << 0x001F << 1 << Words{5};
        QTest::newRow("random id") << 0x0021 << 1 << Words{0xBEEF};
        QTest::newRow("stop and parity") << 0x0022 << 2 << Words{0, 0};
        QTest::newRow("restart reads 0") << 0x0025 << 1 << Words{0};
        QTest::newRow("sensor types") << 0x00DC << 4 << Words{0x00, 0x01, 0x10, 0x11};
        QTest::newRow("one sensor type") << 0x00DE << 1 << Words{0x10};
        QTest::newRow("offsets") << 0x01F4 << 4 << Words{0, 0, 0, 0};
        // Six registers from 0x001E to 0x0023 in one read, crossing the drifting one at 0x0020.
        QTest::newRow("settings block") << 0x001E << 6 << Words{1, 5, -2, 0xBEEF, 0, 0};
    }
    void reads() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(Words, expected);
        RegisterModel m(DefaultStart());
        Words got = ReadWords(m, first, count);
        // -2 marks the internal temperature, which drifts: check its range and mask it.
        for (int i = 0; i < expected.size(); ++i) {
            // A refused read gives one entry only, so the size is checked before got is indexed.
            if (expected[i] == -2 && i < got.size()) {
                // The word is made signed first; a value just below zero would otherwise look like
                // one near 65535.
                QVERIFY(std::abs(static_cast<std::int16_t>(got[i]) - InternalLevelTenths) <=
                        InternalAmplitudeTenths);
                got[i] = -2;
            }
        }
        QCOMPARE(got, expected);
    }

    void readExceptions_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("exception");
        // Exception 2 is an illegal address and 3 an illegal value, as in Modbus.
        QTest::newRow("after probe block") << 0x0005 << 1 << 2;
        // The first five registers exist, but one missing register refuses the whole read.
        QTest::newRow("probe block plus one") << 0x0000 << 6 << 2;
        QTest::newRow("0x0024 unused") << 0x0024 << 1 << 2;
        QTest::newRow("0x0026 unused") << 0x0026 << 1 << 2;
        QTest::newRow("0x0027 unused") << 0x0027 << 1 << 2;
        QTest::newRow("0x002C after channels") << 0x002C << 1 << 2;
        QTest::newRow("0x00E0 after types") << 0x00E0 << 1 << 2;
        QTest::newRow("0x01F8 after offsets") << 0x01F8 << 1 << 2;
        QTest::newRow("span over 0x01F8") << 0x01F7 << 2 << 2;
        // 0x001E plus 14 registers ends at 0x002B. Both ends exist, but 0x0024 in between does
        // not.
        QTest::newRow("span over 0x0024") << 0x001E << 14 << 2;
        // The second register would be 0x10000. Cut to 16 bits it would become 0x0000, which
        // exists, so the sum must not wrap.
        QTest::newRow("top of address space") << 0xFFFF << 2 << 2;
        QTest::newRow("count 0") << 0x0028 << 0 << 3;
        // The span also runs into missing registers, but the answer is 3 and not 2: the count is
        // judged before the addresses. 125 is the Modbus limit for one read.
        QTest::newRow("count 126") << 0x0000 << 126 << 3;
    }
    void readExceptions() {
        QFETCH(int, first);
        QFETCH(int, count);
        QFETCH(int, exception);
        RegisterModel m(DefaultStart());
        std::vector<std::uint16_t> out;
        QCOMPARE(int(m.Read(static_cast<std::uint16_t>(first), count, 0, out)), exception);
    }

    void writeSingle_data() {
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("exception");
        QTest::addColumn<int>("readBack"); // for an exception: the value left unchanged
        // 0xFFFB is -5 as a signed word, that is -0.5 degrees.
        QTest::newRow("offset -0.5") << 0x01F4 << 0xFFFB << 0 << 0xFFFB;
        QTest::newRow("offset 12.7 CH4") << 0x01F7 << 127 << 0 << 127;
        QTest::newRow("offset beyond advice") << 0x01F5 << 0x7FFF << 0 << 0x7FFF;
        QTest::newRow("type N") << 0x00DC << 0x17 << 0 << 0x17;
        // Only the low byte, 0x10, is judged as the sensor code, but the whole word is stored and
        // read back.
        QTest::newRow("type high byte ignored") << 0x00DD << 0x0110 << 0 << 0x0110;
        QTest::newRow("type code 2") << 0x00DC << 2 << 3 << 0x00;
        // Codes 15 and 24 lie just outside the block from 16 to 23, so these rows test both of its
        // edges.
        QTest::newRow("type code 15") << 0x00DC << 15 << 3 << 0x00;
        QTest::newRow("type code 24") << 0x00DC << 24 << 3 << 0x00;
        QTest::newRow("type code FF") << 0x00DF << 0xFF << 3 << 0x11;
        QTest::newRow("address 247") << 0x001E << 247 << 0 << 247;
        QTest::newRow("address 255") << 0x001E << 255 << 0 << 255;
        QTest::newRow("address 0") << 0x001E << 0 << 3 << 1;
        // Judged as a whole word: the low byte alone would be 0.
        QTest::newRow("address 256") << 0x001E << 256 << 3 << 1;
        QTest::newRow("baud 115200") << 0x001F << 11 << 0 << 11;
        QTest::newRow("baud 43000") << 0x001F << 8 << 0 << 8;
        // The baud table ends at index 11, so 12 is the first one refused.
        QTest::newRow("baud 12") << 0x001F << 12 << 3 << 5;
        QTest::newRow("stop 2.0") << 0x0022 << 2 << 0 << 2;
        QTest::newRow("stop 3") << 0x0022 << 3 << 3 << 0;
        QTest::newRow("parity EVEN") << 0x0023 << 2 << 0 << 2;
        QTest::newRow("parity 3") << 0x0023 << 3 << 3 << 0;
        // Unlike a sensor type, a high byte is not ignored here, although the low byte 0 would be
        // a valid parity.
        QTest::newRow("parity high byte") << 0x0023 << 0x0100 << 3 << 0;
    }
    void writeSingle() {
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(int, exception);
        QFETCH(int, readBack);
        // A new model for each row, so a refused write must leave the start value to be read back.
        RegisterModel m(DefaultStart());
        QCOMPARE(int(m.WriteSingle(static_cast<std::uint16_t>(reg), static_cast<std::uint16_t>(value))),
                 exception);
        QCOMPARE(ReadWords(m, reg, 1), Words{readBack});
    }

    void writeRefusedAddress_data() {
        QTest::addColumn<int>("reg");
        QTest::newRow("probe block") << 0x0000;
        QTest::newRow("internal temperature") << 0x0020;
        QTest::newRow("random id") << 0x0021;
        QTest::newRow("0x0024") << 0x0024;
        QTest::newRow("CH1 temperature") << 0x0028;
        QTest::newRow("CH4 temperature") << 0x002B;
        QTest::newRow("0x01F8") << 0x01F8;
        QTest::newRow("0xFFFF") << 0xFFFF;
    }
    void writeRefusedAddress() {
        QFETCH(int, reg);
        RegisterModel m(DefaultStart());
        QCOMPARE(int(m.WriteSingle(static_cast<std::uint16_t>(reg), 0)), 2);
        // Two values from the same register on. At 0x0021 the second one, 0x0022, could be
        // written, but the first cannot, so nothing is accepted. At 0xFFFF the span leaves the
        // address space.
        QCOMPARE(int(m.WriteMultiple(static_cast<std::uint16_t>(reg), {0, 0})), 2);
    }

    void writeMultiple_data() {
        QTest::addColumn<int>("first");
        QTest::addColumn<Words>("values");
        QTest::addColumn<int>("exception");
        QTest::addColumn<Words>("typesAfter");
        QTest::addColumn<Words>("offsetsAfter");
        const Words types0{0x00, 0x01, 0x10, 0x11};
        const Words offsets0{0, 0, 0, 0};
        QTest::newRow("four types") << 0x00DC << Words{0x00, 0x01, 0x10, 0x17} << 0
                                    << Words{0x00, 0x01, 0x10, 0x17} << offsets0;
        // 0xF800 is -2048 and 0xFF9C is -100: negative offsets pass through a block write
        // unchanged.
        QTest::newRow("four offsets")
            << 0x01F4 << Words{253, 0xF800, 100, 0xFF9C} << 0 << types0 << Words{253, 0xF800, 100, 0xFF9C};
        // Two good codes stand before the bad one. The types must still be the old ones
        // afterwards, so all values have to be checked before the first is stored.
        QTest::newRow("one bad type refuses all")
            << 0x00DC << Words{0x16, 0x16, 0x05, 0x16} << 3 << types0 << offsets0;
        // Starts at the second offset, so the fourth value would fall on 0x01F8. The three that
        // fit are not stored either.
        QTest::newRow("past the offsets") << 0x01F5 << Words{1, 2, 3, 4} << 2 << types0 << offsets0;
        QTest::newRow("over a read-only register") << 0x0020 << Words{0, 0} << 2 << types0 << offsets0;
        QTest::newRow("no values") << 0x00DC << Words{} << 3 << types0 << offsets0;
    }
    void writeMultiple() {
        QFETCH(int, first);
        QFETCH(Words, values);
        QFETCH(int, exception);
        QFETCH(Words, typesAfter);
        QFETCH(Words, offsetsAfter);
        RegisterModel m(DefaultStart());
        std::vector<std::uint16_t> v;
        for (int x : values)
            v.push_back(static_cast<std::uint16_t>(x));
        QCOMPARE(int(m.WriteMultiple(static_cast<std::uint16_t>(first), v)), exception);
        // Both blocks are read after every row, so a write that landed in the wrong block would
        // show.
        QCOMPARE(ReadWords(m, 0x00DC, 4), typesAfter);
        QCOMPARE(ReadWords(m, 0x01F4, 4), offsetsAfter);
    }

    void settingsWaitForRestart() {
        RegisterModel m(DefaultStart());
        QCOMPARE(m.WriteSingle(Reg::StationAddress, 7), Exception::None);
        QCOMPARE(m.WriteSingle(Reg::BaudIndex, 11), Exception::None);
        QCOMPARE(m.WriteSingle(Reg::StopBitsIndex, 2), Exception::None);
        QCOMPARE(m.WriteSingle(Reg::ParityIndex, 1), Exception::None);
        // Stored and reported at once, but the module keeps answering on the old ones.
        QCOMPARE(ReadWords(m, Reg::StationAddress, 2), (Words{7, 11}));
        QCOMPARE(int(m.ActiveAddress()), 1);
        // The line in use is still the default one, whatever the registers now say.
        QCOMPARE(m.ActiveLine(), LineSettings{});

        // A wrong code is refused as an illegal value and must neither apply the waiting settings
        // nor count as a restart.
        QCOMPARE(m.WriteSingle(Reg::Restart, 0x1234), Exception::IllegalValue);
        QCOMPARE(m.WriteSingle(Reg::Restart, static_cast<std::uint16_t>(RestartCode + 1)),
                 Exception::IllegalValue);
        QCOMPARE(int(m.ActiveAddress()), 1);
        QCOMPARE(m.Restarts(), 0);

        QCOMPARE(m.WriteSingle(Reg::Restart, RestartCode), Exception::None);
        QCOMPARE(int(m.ActiveAddress()), 7);
        // In the order baud index, stop index, parity index; the writes above were made in the
        // same order.
        QCOMPARE(m.ActiveLine(), (LineSettings{11, 2, 1}));
        QCOMPARE(m.Restarts(), 1);
        // Channel settings survive the restart.
        QCOMPARE(ReadWords(m, Reg::SensorType, 4), (Words{0x00, 0x01, 0x10, 0x11}));
    }

    // A firmware with another restart code restarts on that one only.
    void ownRestartCode() {
        ModelStart s = DefaultStart();
        s.restartCode = 0x3C5A;
        RegisterModel m(s);
        // The usual code loses its effect as soon as the model is given one of its own.
        QCOMPARE(m.WriteSingle(Reg::Restart, RestartCode), Exception::IllegalValue);
        QCOMPARE(m.Restarts(), 0);
        QCOMPARE(m.WriteSingle(Reg::Restart, 0x3C5A), Exception::None);
        QCOMPARE(m.Restarts(), 1);
    }

    void restartWithoutChangesKeepsLine() {
        ModelStart s = DefaultStart();
        s.address = 9;
        s.line = {11, 2, 0};
        RegisterModel m(s);
        QCOMPARE(m.WriteSingle(Reg::Restart, RestartCode), Exception::None);
        QCOMPARE(int(m.ActiveAddress()), 9);
        QCOMPARE(m.ActiveLine(), (LineSettings{11, 2, 0}));
        // The start values must be in the registers as well as in use. If the registers held
        // defaults, a restart would bring back address 1.
        QCOMPARE(ReadWords(m, Reg::StationAddress, 2), (Words{9, 11}));
    }

    void brokenChannel_data() {
        QTest::addColumn<int>("channel");
        for (int ch = 0; ch < 4; ++ch)
            QTest::newRow(qPrintable(QString("CH%1").arg(ch + 1))) << ch;
    }
    void brokenChannel() {
        QFETCH(int, channel);
        ModelStart s = DefaultStart();
        // The test counts channels from 0, as the array does; only the row names start at 1.
        s.broken[static_cast<std::size_t>(channel)] = true;
        RegisterModel m(s);
        // Whatever its type and offset, at any time.
        QCOMPARE(m.WriteSingle(static_cast<std::uint16_t>(Reg::Offset + channel), 55), Exception::None);
        for (std::uint16_t code : {0x00, 0x16})
            QCOMPARE(m.WriteSingle(static_cast<std::uint16_t>(Reg::SensorType + channel), code),
                     Exception::None);
        // The start, some twelve seconds in and ten minutes in: the error value must not drift.
        for (std::int64_t t : {0LL, 12345LL, 600000LL}) {
            const Words all = ReadWords(m, Reg::ChannelTemp, 4, t);
            for (int ch = 0; ch < 4; ++ch) {
                const auto v = static_cast<std::int16_t>(all[ch]);
                if (ch == channel)
                    QCOMPARE(int(v), int(ChannelErrorValue));
                else
                    QVERIFY(v != ChannelErrorValue);
            }
        }
    }

    void offsetAdded_data() {
        QTest::addColumn<int>("offset");
        for (int off : {5, -5, 127, -128, 1000, -1000})
            QTest::newRow(qPrintable(QString::number(off))) << off;
    }
    void offsetAdded() {
        QFETCH(int, offset);
        // Two models with the same start state, read at the same times, drift alike. What differs
        // between them is then the offset alone.
        RegisterModel plain(DefaultStart());
        RegisterModel shifted(DefaultStart());
        QCOMPARE(shifted.WriteMultiple(Reg::Offset,
                                       std::vector<std::uint16_t>(4, static_cast<std::uint16_t>(offset))),
                 Exception::None);
        for (std::int64_t t : {0LL, 7000LL, 31000LL}) {
            const Words a = ReadWords(plain, Reg::ChannelTemp, 4, t);
            const Words b = ReadWords(shifted, Reg::ChannelTemp, 4, t);
            // Subtracted as signed numbers, since a low level with an offset of -1000 goes below
            // zero.
            for (int ch = 0; ch < 4; ++ch)
                QCOMPARE(static_cast<std::int16_t>(b[ch]) - static_cast<std::int16_t>(a[ch]), offset);
        }
    }

    void temperaturesDriftAroundTheirLevel() {
        RegisterModel m(DefaultStart());
        QCOMPARE(m.WriteMultiple(Reg::SensorType, {0x00, 0x12, 0x14, 0x17}), Exception::None);
        const int levels[] = {SensorLevelTenths(0x00), SensorLevelTenths(0x12), SensorLevelTenths(0x14),
                              SensorLevelTenths(0x17)};
        // Collects the different values of the first channel, to show that the readings are not
        // constant.
        QSet<int> seen;
        // About 200 s in steps of 997 ms, an odd step that does not keep falling on whole seconds.
        for (std::int64_t t = 0; t < 200000; t += 997) {
            for (int ch = 0; ch < 4; ++ch) {
                const int v = m.ChannelTenths(ch, t);
                QVERIFY2(std::abs(v - levels[ch]) <= DriftAmplitudeTenths, qPrintable(QString::number(v)));
                if (ch == 0) seen.insert(v);
            }
            QVERIFY(std::abs(m.InternalTenths(t) - InternalLevelTenths) <= InternalAmplitudeTenths);
        }
        QVERIFY(seen.size() > 5); // it does move
        // Slowly: a tenth of a second changes a value by at most a tenth of a degree.
        for (std::int64_t t = 0; t < 60000; t += 100)
            QVERIFY(std::abs(m.ChannelTenths(1, t + 100) - m.ChannelTenths(1, t)) <= 1);
    }

    void distinctLevelsPerSensor() {
        QSet<int> levels;
        for (const SensorType& s : SensorTypes)
            levels.insert(SensorLevelTenths(s.code));
        // Sensors may share a level, and the set counts those once; at least nine different ones
        // must remain.
        QVERIFY(levels.size() >= 9);
        // In tenths: between 10 and 40 degrees.
        QVERIFY(SensorLevelTenths(0x00) > 100 && SensorLevelTenths(0x00) < 400); // room temperature
    }

    void healthyChannelNeverReportsFault() {
        RegisterModel m(DefaultStart());
        const int natural = m.ChannelTenths(0, 0) - 0;
        // Chosen so that reading plus offset gives exactly the error value. With a natural reading
        // n, the offset is the error value minus n. The natural reading is taken at time 0 as
        // well, so no drift comes between.
        const int offset = ChannelErrorValue - natural;
        QCOMPARE(m.WriteSingle(Reg::Offset, static_cast<std::uint16_t>(offset)), Exception::None);
        // Moved up by a tenth, so that a working sensor is not taken for a broken one.
        QCOMPARE(int(m.ChannelTenths(0, 0)), ChannelErrorValue + 1);
    }

    void extremeOffsetsClamp() {
        RegisterModel m(DefaultStart());
        QCOMPARE(m.WriteMultiple(Reg::SensorType, {0x16, 0x00, 0x00, 0x00}), Exception::None); // B
        // Read after the types are set and before the offsets, because it is the base for the last
        // check.
        const int natural = m.ChannelTenths(1, 0);
        // As signed words these are 32767 and -32768, the largest offsets either way.
        QCOMPARE(m.WriteMultiple(Reg::Offset, {0x7FFF, 0x8000, 0, 0}), Exception::None);
        QCOMPARE(int(m.ChannelTenths(0, 0)), 32767); // held at the top instead of wrapping
        // A natural reading above zero keeps this sum within 16 bits: 250 would give -32518. The
        // value must then be exact and not clamped.
        QCOMPARE(int(m.ChannelTenths(1, 0)), natural - 32768);
    }
};

QTEST_GUILESS_MAIN(TestSimModel)
#include "test_simmodel.moc"
