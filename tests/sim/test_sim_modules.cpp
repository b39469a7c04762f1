// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim serving a line of modules (--address 1,2,7), seen through a QSerialPort with raw frames:
// each module answers its own station only, with registers and an ID of its own; a broadcast
// reaches all and only the first answers it.
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "sim/simfixture.h"

#include <QElapsedTimer>
#include <QSerialPort>
#include <QtTest>

using tk86::SimProcess;

class TestSimLineOfModules : public QObject {
    Q_OBJECT

    SimProcess sim_;
    QSerialPort port_;

    // Sends the frame (its CRC added) and returns what arrives until nothing more comes for 400 ms.
    QByteArray Ask(const QString& frame) {
        const auto bytes = tk86::CompleteFrame(frame.toStdString());
        if (!bytes) return "bad frame";
        port_.readAll();
        port_.write(reinterpret_cast<const char*>(bytes->data()), static_cast<qint64>(bytes->size()));
        port_.waitForBytesWritten(1000);
        QByteArray got;
        QElapsedTimer all;
        all.start();
        while (all.elapsed() < 5000 && port_.waitForReadyRead(400))
            got += port_.readAll();
        return got;
    }
    static bool Whole(const QByteArray& b) {
        return b.size() >= 5 &&
               tk86::CheckCRC(tk86::ByteArray(b.begin(), b.end()), static_cast<int>(b.size()));
    }
    // The one register a read of it brings back, or -1.
    int ReadOne(int station, int reg) {
        const QByteArray r = Ask(QStringLiteral("%1 03 %2 00 01")
                                     .arg(station, 2, 16, QChar('0'))
                                     .arg(QStringLiteral("%1").arg(reg, 4, 16, QChar('0')).insert(2, ' ')));
        if (r.size() != 7 || !Whole(r) || r[0] != char(station)) return -1;
        return (static_cast<std::uint8_t>(r[3]) << 8) | static_cast<std::uint8_t>(r[4]);
    }

private slots:
    void initTestCase() {
        QVERIFY(sim_.Start({"--address", "1,2,7"}));
        port_.setPortName(sim_.DevicePath());
        QVERIFY(port_.open(QIODevice::ReadWrite));
        QVERIFY(port_.setBaudRate(9600) && port_.setParity(QSerialPort::NoParity) &&
                port_.setStopBits(QSerialPort::OneStop));
    }

    void eachStationAnswersAlone_data() {
        QTest::addColumn<int>("station");
        QTest::addColumn<bool>("served");
        QTest::newRow("first") << 1 << true;
        QTest::newRow("second") << 2 << true;
        QTest::newRow("last") << 7 << true;
        QTest::newRow("between") << 3 << false;
        QTest::newRow("beyond") << 8 << false;
    }
    void eachStationAnswersAlone() {
        QFETCH(int, station);
        QFETCH(bool, served);
        const QByteArray r = Ask(QStringLiteral("%1 03 00 28 00 04").arg(station, 2, 16, QChar('0')));
        if (!served) {
            QVERIFY2(r.isEmpty(), r.toHex(' ').constData());
            return;
        }
        // One reply of 13 bytes, from this station.
        QCOMPARE(r.size(), 13);
        QVERIFY(Whole(r));
        QCOMPARE(int(r[0]), station);
    }

    void eachModuleHasItsOwnRegistersAndId() {
        const QByteArray echo = Ask("02 06 01 F4 00 07"); // offset1 of station 2 only
        QCOMPARE(echo.size(), 8);
        QCOMPARE(ReadOne(2, 0x01F4), 7);
        QCOMPARE(ReadOne(1, 0x01F4), 0);
        QCOMPARE(ReadOne(7, 0x01F4), 0);
        QCOMPARE(Ask("02 06 01 F4 00 00").size(), 8);
        const int a = ReadOne(1, 0x0021), b = ReadOne(2, 0x0021), c = ReadOne(7, 0x0021);
        QVERIFY(a >= 0 && b >= 0 && c >= 0);
        QVERIFY2(a != b && b != c && a != c, qPrintable(QStringLiteral("%1 %2 %3").arg(a).arg(b).arg(c)));
    }

    void broadcastReadIsAnsweredByTheFirstAlone() {
        const QByteArray r = Ask(QString::fromLatin1("00 03 00 00 00 05")); // the auto-search probe
        // Exactly one reply (a second would follow or garble it), with the first module's address.
        QCOMPARE(r.size(), 15);
        QVERIFY(Whole(r));
        QCOMPARE(r.left(3), QByteArray::fromHex("01030A"));
    }

    void broadcastWriteReachesEveryModule() {
        const QByteArray echo = Ask("00 06 01 F5 00 05"); // offset2 of every module
        QCOMPARE(echo.size(), 8);
        QCOMPARE(int(echo[0]), 1); // answered by the first alone
        for (int station : {1, 2, 7})
            QCOMPARE(ReadOne(station, 0x01F5), 5);
        QCOMPARE(Ask("00 06 01 F5 00 00").size(), 8);
        for (int station : {1, 2, 7})
            QCOMPARE(ReadOne(station, 0x01F5), 0);
    }

    void aStationChangedByARestartMovesAlone() {
        // Station 7 becomes 9: it answers there after its restart, and the others stay.
        QCOMPARE(Ask("07 06 00 1E 00 09").size(), 8);
        QCOMPARE(Ask("07 06 00 25 A5 5A").size(), 8);
        QCOMPARE(ReadOne(9, 0x001E), 9);
        QCOMPARE(ReadOne(7, 0x001E), -1);
        QCOMPARE(ReadOne(1, 0x001E), 1);
        QCOMPARE(ReadOne(2, 0x001E), 2);
        QCOMPARE(Ask("09 06 00 1E 00 07").size(), 8);
        QCOMPARE(Ask("09 06 00 25 A5 5A").size(), 8);
        QCOMPARE(ReadOne(7, 0x001E), 7);
    }
};

QTEST_GUILESS_MAIN(TestSimLineOfModules)
#include "test_sim_modules.moc"
