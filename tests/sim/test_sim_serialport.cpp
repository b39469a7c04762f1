// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim seen from the tool's side: a QSerialPort on the pseudo-terminal, raw frames, real time.
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "sim/simfixture.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSerialPort>
#include <QtTest>

using tk86::ByteArray;
using tk86::SimProcess;

namespace {

// Each test starts a simulator process, opens the terminal it names through Port, sends a request
// and judges the bytes that come back. Send starts a clock once the request is written, and
// Collect stamps each chunk it reads with that clock, so a test can check timing as well as
// content. Nothing runs an event loop here: the blocking waits in Send and Collect move the data.
// The process object is declared before the Port in the tests, so the port is destroyed first.
struct Arrival {
    qint64 ms;
    QByteArray bytes;
};

class Port {
public:
    // The line settings are applied after opening, so a setting the device refuses shows in the
    // result. In that case the port stays open although false is returned.
    bool Open(const QString& path, int baud, QSerialPort::StopBits stop = QSerialPort::OneStop) {
        port.setPortName(path);
        if (!port.open(QIODevice::ReadWrite)) return false;
        return port.setBaudRate(baud) && port.setDataBits(QSerialPort::Data8) &&
               port.setParity(QSerialPort::NoParity) && port.setStopBits(stop) &&
               port.setFlowControl(QSerialPort::NoFlowControl);
    }
    // The text holds the frame without its CRC; CompleteFrame adds the two trailer bytes. A failed
    // QVERIFY in this helper marks the test as failed but returns only from Send, not from the
    // calling test.
    void Send(std::string_view text) {
        const auto frame = tk86::CompleteFrame(text);
        QVERIFY(frame);
        port.write(reinterpret_cast<const char*>(frame->data()), static_cast<qint64>(frame->size()));
        port.waitForBytesWritten(1000);
        // Started after the write, so arrival times leave out the time spent handing over the
        // request.
        clock.start();
    }
    // Everything that arrives until `count` bytes are in, or nothing more comes for quietMs.
    QList<Arrival> Collect(qint64 count, int quietMs = 400, int maxMs = 5000) {
        QList<Arrival> got;
        qint64 total = 0;
        QElapsedTimer all;
        all.start();
        // The count is a lower bound, since readAll may take in more than was asked for. The total
        // time is looked at only between waits, so a call can overrun maxMs by up to quietMs.
        while (total < count && all.elapsed() < maxMs) {
            // A timeout is no error: what came so far is returned, and an empty list means
            // silence.
            if (!port.waitForReadyRead(quietMs)) break;
            const QByteArray b = port.readAll();
            total += b.size();
            got.append({clock.elapsed(), b});
        }
        return got;
    }
    static QByteArray Joined(const QList<Arrival>& a) {
        QByteArray all;
        for (const Arrival& x : a)
            all += x.bytes;
        return all;
    }
    static ByteArray Bytes(const QByteArray& b) { return ByteArray(b.begin(), b.end()); }

    // Open to the tests, which close it, change its rate or write raw bytes past Send.
    QSerialPort port;
    QElapsedTimer clock;
};

} // namespace

class TestSimSerialPort : public QObject {
    Q_OBJECT
private slots:
    void qserialportTalks_data() {
        QTest::addColumn<int>("baud");
        QTest::addColumn<bool>("twoStop");
        QTest::newRow("9600") << 9600 << false;
        QTest::newRow("115200") << 115200 << false;
        QTest::newRow("9600 two stop bits") << 9600 << true;
    }
    void qserialportTalks() {
        QFETCH(int, baud);
        QFETCH(bool, twoStop);
        SimProcess sim;
        QStringList args{"--baud", QString::number(baud)};
        if (twoStop)
            args << "--stop"
                 << "2";
        QVERIFY(sim.Start(args));
        Port p;
        QVERIFY2(p.Open(sim.DevicePath(), baud, twoStop ? QSerialPort::TwoStop : QSerialPort::OneStop),
                 qPrintable(p.port.errorString()));
        p.Send("01 03 00 28 00 04");
        // 13 bytes: address, function, byte count, four registers of two bytes, and two of CRC.
        const QByteArray reply = Port::Joined(p.Collect(13));
        QCOMPARE(reply.size(), 13);
        QVERIFY(tk86::CheckCRC(Port::Bytes(reply), 13));
        QCOMPARE(reply.left(3), QByteArray::fromHex("010308"));
        // Closed and opened again, the terminal still serves.
        p.port.close();
        QVERIFY(p.Open(sim.DevicePath(), baud, twoStop ? QSerialPort::TwoStop : QSerialPort::OneStop));
        p.Send("01 03 00 1F 00 01");
        // Three bytes in spaced hex are 8 characters, so this compares address, function and byte
        // count and leaves the value open.
        QCOMPARE(Port::Joined(p.Collect(7)).toHex(' ').left(8), QByteArray("01 03 02"));
    }

    void repliesArePacedAtTheLineRate() {
        SimProcess sim;
        QVERIFY(sim.Start({"--baud", "1200"}));
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 1200));
        p.Send("01 03 00 28 00 04");
        const QList<Arrival> got = p.Collect(13);
        QCOMPARE(Port::Joined(got).size(), 13);
        // 13 characters of 10 bits at 1200 bit/s take 108 ms; the first arrives after the turnaround.
        QVERIFY2(got.last().ms >= 100, qPrintable(QString::number(got.last().ms)));
        // From the first to the last of 13 characters is 12 character times, 100 ms at 1200 bit/s.
        // The bound of 80 leaves room for bytes that arrive grouped.
        QVERIFY2(got.last().ms - got.first().ms >= 80,
                 qPrintable(QString::number(got.last().ms - got.first().ms)));
        QVERIFY(got.last().ms < 1500);
    }

    void broadcastsAreAnswered() {
        SimProcess sim;
        QVERIFY(sim.Start({"--address", "9"}));
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 9600));
        p.Send("00 03 00 00 00 05"); // the auto-search probe
        // Five registers make 3 + 10 + 2 = 15 bytes.
        const QByteArray probe = Port::Joined(p.Collect(15));
        QCOMPARE(probe.size(), 15);
        QVERIFY(tk86::CheckCRC(Port::Bytes(probe), 15));
        QCOMPARE(probe.left(3), QByteArray::fromHex("09030A")); // with its own address

        p.Send("00 06 01 F5 00 05"); // a write to everyone is applied and answered too
        const QByteArray echo = Port::Joined(p.Collect(8));
        // The echo carries the module's address 9 instead of 0, so its CRC differs from the
        // request's too. The expected frame is therefore built anew.
        QCOMPARE(echo, QByteArray::fromHex(QByteArray::fromStdString(
                                               tk86::GetHEXString(*tk86::CompleteFrame("09 06 01 F5 00 05")))
                                               .replace(" ", "")));
        p.Send("09 03 01 F5 00 01");
        // Skips address, function and byte count to reach the value, which proves the broadcast
        // write was stored.
        QCOMPARE(Port::Joined(p.Collect(7)).mid(3, 2), QByteArray::fromHex("0005"));
    }

    void corruptRequestsAreIgnored_data() {
        QTest::addColumn<QString>("frame");
        // The right trailer for this request is 04 02, as in the last row.
        QTest::newRow("bad CRC") << "01 03 00 28 00 01 04 03";
        QTest::newRow("short") << "01 03 00 28";
        // A valid frame with one byte more in the same burst: it must be refused whole, not cut to
        // its valid part.
        QTest::newRow("too long") << "01 03 00 28 00 01 04 02 00";
    }
    void corruptRequestsAreIgnored() {
        QFETCH(QString, frame);
        SimProcess sim;
        QVERIFY(sim.Start());
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 9600));
        // Not through Send, which would add a valid CRC.
        const auto bytes = tk86::GetByteArrForHexString(frame.toStdString(), " ");
        p.port.write(reinterpret_cast<const char*>(bytes->data()), static_cast<qint64>(bytes->size()));
        QVERIFY(p.Collect(1, 300).isEmpty());
        // And the next good request is answered.
        p.Send("01 03 00 28 00 01");
        QCOMPARE(Port::Joined(p.Collect(7)).size(), 7);
    }

    void noAnswerAtAnotherRate() {
        SimProcess sim;
        QVERIFY(sim.Start());
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 19200));
        p.Send("01 03 00 28 00 01");
        QVERIFY(p.Collect(1, 300).isEmpty());
        // Changed on the open port: the simulator has to notice the new rate without a reopening.
        QVERIFY(p.port.setBaudRate(9600));
        p.Send("01 03 00 28 00 01");
        QCOMPARE(Port::Joined(p.Collect(7)).size(), 7);
    }

    void noiseComesUnasked() {
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "noise"}));
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 9600));
        // Nothing is sent in this test, so the clock that stamps arrivals is started by hand.
        p.clock.start();
        const QList<Arrival> got = p.Collect(1, 4000);
        QVERIFY(!got.isEmpty());
    }

    void floodAfterFirstRequest() {
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "flood"}));
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 9600));
        p.Send("01 03 00 28 00 01");
        // 1 << 20 is 1048576 bytes, hence the longer limit of 20 s in place of the usual 5.
        const QByteArray flood = Port::Joined(p.Collect(1 << 20, 1000, 20000));
        QCOMPARE(flood.size(), 1 << 20);
        // Then it is a module again.
        p.Send("01 03 00 28 00 01");
        const QByteArray reply = Port::Joined(p.Collect(7));
        QCOMPARE(reply.size(), 7);
        QVERIFY(tk86::CheckCRC(Port::Bytes(reply), 7));
    }

    void slowPausesMidReply() {
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "slow"}));
        Port p;
        QVERIFY(p.Open(sim.DevicePath(), 9600));
        p.Send("01 03 00 28 00 01");
        // The quiet time must be longer than the pause under test, or Collect would return half a
        // reply.
        const QList<Arrival> got = p.Collect(7, 1000);
        const QByteArray reply = Port::Joined(got);
        QCOMPARE(reply.size(), 7);
        QVERIFY(tk86::CheckCRC(Port::Bytes(reply), 7));
        // The largest gap between arrivals is the pause, after the first half.
        qint64 gap = 0;
        int before = 0, bytes = 0;
        for (int i = 1; i < got.size(); ++i) {
            // Counts the bytes that came before arrival i. With chunks of 3 and 4 bytes, bytes is
            // 3 when the gap before the second chunk is measured.
            bytes += got[i - 1].bytes.size();
            if (got[i].ms - got[i - 1].ms > gap) {
                gap = got[i].ms - got[i - 1].ms;
                before = bytes;
            }
        }
        QVERIFY2(gap >= 200, qPrintable(QString::number(gap)));
        QCOMPARE(before, 3);
    }

    void vanishAfterFirstReply() {
        const QString link =
            QDir::temp().filePath(QString("tk86-vanish-%1").arg(QCoreApplication::applicationPid()));
        // A link left by an earlier run with the same process id would be in the way.
        QFile::remove(link);
        SimProcess sim;
        QVERIFY(sim.Start({"--fault", "vanish", "--link", link}));
        QVERIFY(QFileInfo(link).isSymLink());
        Port p;
        QVERIFY(p.Open(link, 9600));
        p.Send("01 03 00 28 00 01");
        QCOMPARE(Port::Joined(p.Collect(7)).size(), 7);
        // The device goes away, its link with it, while the process stays until told to stop. (The
        // device's own name is not checked: the system may hand it to another new terminal at once.)
        QTRY_VERIFY_WITH_TIMEOUT(!QFileInfo(link).isSymLink(), 3000);
        p.Send("01 03 00 28 00 01");
        QVERIFY(p.Collect(1, 300).isEmpty());
        QVERIFY(sim.Running());
        // QSerialPort refuses to open twice, so without this close the next check would pass for
        // the wrong reason.
        p.port.close();
        QVERIFY(!p.Open(link, 9600));
        sim.Stop();
        QCOMPARE(sim.ExitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSimSerialPort)
#include "test_sim_serialport.moc"
