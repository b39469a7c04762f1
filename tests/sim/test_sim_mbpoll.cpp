// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim against mbpoll, a Modbus master that shares no code with us.
#include "device/registers.h"
#include "mbpoll.h"
#include "sim/simfixture.h"

#include <QtTest>

using tk86::SimProcess;

namespace {

// Builds the part of the command line that varies; MbPoll puts the fixed options in front and the
// device path behind it. The -t 4 selects 16-bit holding registers and -o 0.5 gives up on a reply
// after half a second, so a test that expects silence ends quickly.
QStringList Read(int reg, int count = 1, int baud = 9600, int address = 1) {
    return {"-b", QString::number(baud),
            "-a", QString::number(address),
            "-r", QString::number(reg),
            "-c", QString::number(count),
            "-t", "4",
            "-o", "0.5"};
}
// There is no -c here: mbpoll takes the count from the values that follow the device. One value
// goes out as function 06, four as function 10. The -v makes mbpoll log the raw frames that the
// write tests compare.
QStringList Write(int reg, int baud = 9600, int address = 1) {
    return {"-b", QString::number(baud),
            "-a", QString::number(address),
            "-r", QString::number(reg),
            "-t", "4",
            "-o", "0.5",
            "-v"};
}
// Each value is passed as an unsigned 16-bit word, so -5 becomes "65531" (0xFFFB). MbPoll turns it
// back into a signed number when the register is read.
QStringList Words(std::initializer_list<int> values) {
    QStringList l;
    for (int v : values)
        l << QString::number(static_cast<quint16>(v));
    return l;
}

// The system's text for a timeout, which mbpoll prints when no reply comes. Tests look for it to
// tell silence from an exception reply, which has a message of its own.
constexpr const char* Timeout = "Connection timed out";

} // namespace

class TestSimMbpoll : public QObject {
    Q_OBJECT
private slots:
    // When this fails, Qt Test runs none of the other tests, so a missing mbpoll shows up once and
    // not as a failure in each of them.
    void initTestCase() { QVERIFY2(!MbPollProgram().isEmpty(), "mbpoll is missing: run scripts/setup"); }

    void readsTemperatures_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<int>("brokenChannel"); // 0: none
        QTest::newRow("defaults") << QStringList{} << 0;
        QTest::newRow("CH3 broken") << QStringList{"--broken", "3"} << 3;
        QTest::newRow("115200, 2 stop bits, station 42")
            << QStringList{"--baud", "115200", "--stop", "2", "--address", "42"} << 0;
    }
    void readsTemperatures() {
        QFETCH(QStringList, simArgs);
        QFETCH(int, brokenChannel);
        SimProcess sim;
        QVERIFY(sim.Start(simArgs));
        // The master's line settings are picked out of the simulator's arguments, and contains()
        // matches whole list entries. A row with a rate other than 115200 or a station other than
        // 42 would be polled at 9600 or as station 1 unless it is added here.
        const int baud = simArgs.contains("115200") ? 115200 : 9600;
        const int address = simArgs.contains("42") ? 42 : 1;
        QStringList opts = Read(tk86::Reg::ChannelTemp, 4, baud, address);
        // mbpoll uses one stop bit unless told otherwise, so only the row with --stop needs the
        // option.
        if (simArgs.contains("--stop"))
            opts << "-s"
                 << "2";
        const MbPollRun r = MbPoll(sim.DevicePath(), opts);
        QVERIFY2(r.finished && r.values.size() == 4, qPrintable(r.Text()));
        // Default sensors PT100, PT1000, K, J: room temperature twice, then hot.
        const int low[] = {200, 200, 3400, 2400};
        // The bounds are in tenths of a degree: 200 to 280 means 20.0 to 28.0, and 3400 to 3600
        // means 340.0 to 360.0. They are ranges because the test does not rely on an exact
        // reading.
        const int high[] = {280, 280, 3600, 2600};
        for (int ch = 0; ch < 4; ++ch) {
            // Channels count from 1 in the row and from 0 in the loop, so the 0 of an unbroken
            // module matches no channel. With channel 3 broken, only values[2] must hold the error
            // value, and the other three must still be in range.
            if (ch + 1 == brokenChannel)
                QCOMPARE(r.values[ch], int(tk86::ChannelErrorValue));
            else
                QVERIFY2(r.values[ch] >= low[ch] && r.values[ch] <= high[ch], qPrintable(r.Text()));
        }
    }

    void readsInternalTemperatureAndId() {
        SimProcess sim;
        QVERIFY(sim.Start());
        // One request for two registers: the internal temperature comes first and the ID right
        // after it. The ID is then read again alone, by its own register number, and must be the
        // same.
        const MbPollRun r = MbPoll(sim.DevicePath(), Read(tk86::Reg::InternalTemp, 2));
        QVERIFY2(r.values.size() == 2, qPrintable(r.Text()));
        QVERIFY(r.values[0] >= 295 && r.values[0] <= 305);
        const MbPollRun again = MbPoll(sim.DevicePath(), Read(tk86::Reg::RandomId));
        QCOMPARE(again.values, QList<int>{r.values[1]}); // fixed for the run
    }

    void writesOffsetWithFunction06() {
        SimProcess sim;
        QVERIFY(sim.Start());
        // Traced through: station 01, function 06, register 01F4, value FFFB for -5, then the CRC.
        const MbPollRun w = MbPoll(sim.DevicePath(), Write(tk86::Reg::Offset), Words({-5}));
        // The request and its echo, as mbpoll logs them.
        QVERIFY2(w.Text().contains("[01][06][01][F4][FF][FB][C9][B7]"), qPrintable(w.Text()));
        // Square brackets mark the bytes sent, angle brackets those received. A reply to function
        // 06 repeats the request, so both lines carry the same eight bytes.
        QVERIFY2(w.Text().contains("<01><06><01><F4><FF><FB><C9><B7>"), qPrintable(w.Text()));
        // Reads all four offsets, to show that the sign survives the round trip and that the three
        // neighbours stay at 0.
        const MbPollRun r = MbPoll(sim.DevicePath(), Read(tk86::Reg::Offset, 4));
        QCOMPARE(r.values, (QList<int>{-5, 0, 0, 0}));
    }

    void writesFourTypesWithFunction10() {
        SimProcess sim;
        QVERIFY(sim.Start());
        const MbPollRun w =
            MbPoll(sim.DevicePath(), Write(tk86::Reg::SensorType), Words({0x00, 0x01, 0x10, 0x17}));
        // Register 00DC, 0004 registers, 08 data bytes, then the four words with the high byte
        // first and the CRC. The log shows what was sent; that it was accepted is checked by the
        // next line and by reading back.
        QVERIFY2(w.Text().contains("[01][10][00][DC][00][04][08][00][00][00][01][00][10][00][17][18][DF]"),
                 qPrintable(w.Text()));
        QVERIFY2(w.Text().contains("Written 4 references"), qPrintable(w.Text()));
        const MbPollRun r = MbPoll(sim.DevicePath(), Read(tk86::Reg::SensorType, 4));
        // A fresh module holds 0x00, 0x01, 0x10, 0x11, so only the fourth code differs from the
        // start, and it proves that the last word of the block was stored.
        QCOMPARE(r.values, (QList<int>{0x00, 0x01, 0x10, 0x17}));
    }

    void exceptions_data() {
        QTest::addColumn<QStringList>("opts");
        QTest::addColumn<QStringList>("values");
        QTest::addColumn<QString>("message");
        // The four offsets fill 0x01F4 to 0x01F7, so this is the first address past them.
        QTest::newRow("read 0x01F8") << Read(0x01F8) << QStringList{} << "Illegal data address";
        QTest::newRow("read 0x0024") << Read(0x0024) << QStringList{} << "Illegal data address";
        // 0x0028 is where the channel temperatures are read, so it is the write that is refused
        // here and not the address as such.
        QTest::newRow("write CH1 temperature") << Write(0x0028) << Words({1}) << "Illegal data address";
        QTest::newRow("sensor code 5") << Write(0x00DC) << Words({5}) << "Illegal data value";
        // Index 11 is accepted in newLineOnlyAfterRestart, so 12 tests the value just above it.
        QTest::newRow("baud index 12") << Write(0x001F) << Words({12}) << "Illegal data value";
        QTest::newRow("wrong restart code") << Write(0x0025) << Words({0x1234}) << "Illegal data value";
        // The first two codes equal what channels 1 and 2 already hold. A block stored in part
        // would therefore show in channel 3 or 4 when exceptions() reads the types back.
        QTest::newRow("one bad type of four") << Write(0x00DC) << Words({0, 1, 2, 3}) << "Illegal data value";
    }
    void exceptions() {
        QFETCH(QStringList, opts);
        QFETCH(QStringList, values);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.Start());
        // For the read rows the value list is empty, which is what makes mbpoll read instead of
        // write.
        const MbPollRun r = MbPoll(sim.DevicePath(), opts, values);
        QVERIFY2(r.Text().contains(message), qPrintable(r.Text()));
        // Nothing was changed by the refused request.
        QCOMPARE(MbPoll(sim.DevicePath(), Read(tk86::Reg::SensorType, 4)).values,
                 (QList<int>{0x00, 0x01, 0x10, 0x11}));
    }

    void silentAtAnotherLine_data() {
        QTest::addColumn<QStringList>("simArgs");
        QTest::addColumn<QStringList>("wrong");
        QTest::addColumn<QStringList>("right");
        QTest::newRow("19200 to a 9600 module")
            << QStringList{} << QStringList{"-b", "19200"} << QStringList{"-b", "9600"};
        QTest::newRow("two stop bits to one")
            << QStringList{} << QStringList{"-b", "9600", "-s", "2"} << QStringList{"-b", "9600", "-s", "1"};
        QTest::newRow("one stop bit to two")
            << QStringList{"--stop", "2"} << QStringList{"-b", "9600", "-s", "1"}
            << QStringList{"-b", "9600", "-s", "2"};
        QTest::newRow("9600 to 57600")
            << QStringList{"--baud", "57600"} << QStringList{"-b", "9600"} << QStringList{"-b", "57600"};
    }
    void silentAtAnotherLine() {
        QFETCH(QStringList, simArgs);
        QFETCH(QStringList, wrong);
        QFETCH(QStringList, right);
        SimProcess sim;
        QVERIFY(sim.Start(simArgs));
        // Register 40 is 0x28, the first channel temperature. With no -c mbpoll reads a single
        // register, hence the one value expected below.
        const QStringList tail{"-a", "1", "-r", "40", "-t", "4", "-o", "0.3"};
        const MbPollRun bad = MbPoll(sim.DevicePath(), wrong + tail);
        QVERIFY2(bad.values.isEmpty() && bad.Text().contains(Timeout), qPrintable(bad.Text()));
        // The same process is asked again, so this also shows that the request on the wrong line
        // left nothing behind that spoils the next one.
        const MbPollRun good = MbPoll(sim.DevicePath(), right + tail);
        QVERIFY2(good.values.size() == 1, qPrintable(good.Text()));
    }

    void otherStationIsIgnored() {
        SimProcess sim;
        QVERIFY(sim.Start({"--address", "5"}));
        QVERIFY(
            MbPoll(sim.DevicePath(), Read(tk86::Reg::StationAddress, 1, 9600, 6)).Text().contains(Timeout));
        // The frame for station 6 does not swallow the next one.
        QCOMPARE(MbPoll(sim.DevicePath(), Read(tk86::Reg::StationAddress, 1, 9600, 5)).values, QList<int>{5});
    }

    void newAddressOnlyAfterRestart() {
        SimProcess sim;
        QVERIFY(sim.Start());
        const QString dev = sim.DevicePath();
        QVERIFY(MbPoll(dev, Write(tk86::Reg::StationAddress), Words({7})).Text().contains("Written 1"));
        // Stored and reported, but still answering as station 1.
        QCOMPARE(MbPoll(dev, Read(tk86::Reg::StationAddress)).values, QList<int>{7});
        // Address 7 must be silent before the restart; without this check, a module that switched
        // at once could go unnoticed.
        QVERIFY(MbPoll(dev, Read(tk86::Reg::StationAddress, 1, 9600, 7)).Text().contains(Timeout));

        const MbPollRun restart = MbPoll(dev, Write(tk86::Reg::Restart), Words({tk86::RestartCode}));
        QVERIFY2(restart.Text().contains("Written 1"), qPrintable(restart.Text())); // answered as station 1
        // After the restart the old address must be silent and the new one must answer, on the
        // same device path.
        QVERIFY(MbPoll(dev, Read(tk86::Reg::StationAddress, 1, 9600, 1)).Text().contains(Timeout));
        QCOMPARE(MbPoll(dev, Read(tk86::Reg::StationAddress, 1, 9600, 7)).values, QList<int>{7});
    }

    void newLineOnlyAfterRestart() {
        SimProcess sim;
        QVERIFY(sim.Start());
        const QString dev = sim.DevicePath();
        // Index 11 stands for 115200 and stop index 2 for two stop bits, as the polls below show.
        // Both writes and the read after them use the old line, 9600 with one stop bit.
        QVERIFY(MbPoll(dev, Write(tk86::Reg::BaudIndex), Words({11})).Text().contains("Written 1"));
        QVERIFY(MbPoll(dev, Write(tk86::Reg::StopBitsIndex), Words({2})).Text().contains("Written 1"));
        QCOMPARE(MbPoll(dev, Read(tk86::Reg::BaudIndex)).values, QList<int>{11});
        QVERIFY(MbPoll(dev, Read(tk86::Reg::BaudIndex, 1, 115200) << "-s"
                                                                  << "2")
                    .Text()
                    .contains(Timeout));

        // The restart is requested and answered on the old line; only then does the new one apply.
        QVERIFY(
            MbPoll(dev, Write(tk86::Reg::Restart), Words({tk86::RestartCode})).Text().contains("Written 1"));
        QVERIFY(MbPoll(dev, Read(tk86::Reg::BaudIndex)).Text().contains(Timeout));
        const MbPollRun r = MbPoll(dev, Read(tk86::Reg::StopBitsIndex, 1, 115200) << "-s"
                                                                                  << "2");
        QCOMPARE(r.values, QList<int>{2});
    }

    void faults_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        // The request in faults() is the one readsTemperatures() gets answered, so the error comes
        // from the fault mode and not from the address.
        QTest::newRow("exception") << "exception"
                                   << "Illegal data address";
        QTest::newRow("badcrc") << "badcrc"
                                << "Invalid CRC";
        QTest::newRow("mute") << "mute" << Timeout;
    }
    void faults() {
        QFETCH(QString, mode);
        QFETCH(QString, message);
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", mode}));
        const MbPollRun r = MbPoll(sim.DevicePath(), Read(tk86::Reg::ChannelTemp, 4));
        QVERIFY2(r.values.isEmpty() && r.Text().contains(message), qPrintable(r.Text()));
    }

    void muteAnswersNoWriteEither() {
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "mute"}));
        const MbPollRun r = MbPoll(sim.DevicePath(), Write(tk86::Reg::Offset), Words({3}));
        // mbpoll prints "Written" only after a reply, so its absence together with the timeout
        // shows that the write went unanswered.
        QVERIFY2(r.Text().contains(Timeout) && !r.Text().contains("Written"), qPrintable(r.Text()));
    }
};

QTEST_GUILESS_MAIN(TestSimMbpoll)
#include "test_sim_mbpoll.moc"
