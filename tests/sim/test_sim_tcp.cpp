// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim behind its simulated gateways on 127.0.0.1: RTU frames over a TCP connection (--tcp),
// spoken here frame by frame, and Modbus TCP (--mbtcp) spoken by mbpoll, a master that shares no code
// with us. The port printed as bound, one client at a time, no line to match, the gateway going away.
#include "codec/crc16.h"
#include "device/registers.h"
#include "sim/simfixture.h"

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

using tk86::SimProcess;

namespace {

quint16 PortOf(const QString& path) {
    return static_cast<quint16>(path.section(QLatin1Char(':'), -1).toUInt());
}

// A request with its CRC trailer.
QByteArray Frame(std::initializer_list<int> bytes) {
    tk86::ByteArray b;
    for (int v : bytes)
        b.push_back(static_cast<std::uint8_t>(v));
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

bool TrailerHolds(const QByteArray& frame) {
    const tk86::ByteArray b(frame.begin(), frame.end());
    return frame.size() >= 4 && tk86::CheckCRC(b, static_cast<int>(b.size()));
}

int Word(const QByteArray& reply, int at) {
    return static_cast<qint16>((quint8(reply[at]) << 8) | quint8(reply[at + 1]));
}

// Sends a request and collects what comes back until `bytes` have or `ms` pass.
QByteArray Ask(QTcpSocket& s, const QByteArray& request, int bytes, int ms = 2000) {
    s.write(request);
    s.flush();
    QByteArray got;
    QElapsedTimer t;
    t.start();
    while (got.size() < bytes && t.elapsed() < ms) {
        if (s.waitForReadyRead(int(std::max<qint64>(1, ms - t.elapsed())))) got += s.readAll();
        if (s.state() != QAbstractSocket::ConnectedState) break;
    }
    return got + s.readAll();
}

struct MbPoll {
    bool finished = false;
    QString text;
    QList<int> values;
};

// mbpoll waits 2 s for a reply: a loaded machine may take more than the half second it is used to.
MbPoll MbPollTcp(const QString& path, const QStringList& options, const QStringList& writeValues = {}) {
    QProcess p;
    p.start(QStandardPaths::findExecutable("mbpoll"),
            QStringList{"-m", "tcp", "-p", QString::number(PortOf(path)), "-1", "-o", "2"} + options +
                QStringList{"127.0.0.1"} + writeValues);
    MbPoll r;
    r.finished = p.waitForFinished(15000);
    r.text = QString::fromLocal8Bit(p.readAllStandardOutput() + p.readAllStandardError());
    static const QRegularExpression line(R"(^\[(\d+)\]:\s+(-?\d+))", QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(r.text); it.hasNext();)
        r.values << static_cast<qint16>(it.next().captured(2).toInt());
    return r;
}

// mbpoll's register numbers start at 1.
QStringList Holding(int reg, int count, int unit) {
    return {"-a", QString::number(unit),  "-r", QString::number(reg + 1),
            "-c", QString::number(count), "-t", "4"};
}
QStringList WriteAt(int reg) {
    return {"-a", "1", "-r", QString::number(reg + 1), "-t", "4"};
}

} // namespace

class TestSimTcp : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable("mbpoll").isEmpty(), "mbpoll is missing");
    }

    // The four temperatures (CH3 broken), an offset written and read back, another station silent,
    // a broadcast read answered: the frames as on the module's line.
    void rtuFramesOverTcp() {
        SimProcess sim;
        QVERIFY(sim.Start({"--tcp", "127.0.0.1:0", "--broken", "3", "--baud", "19200"}));
        QVERIFY2(QRegularExpression(R"(^tcp://127\.0\.0\.1:\d+$)").match(sim.DevicePath()).hasMatch(),
                 qPrintable(sim.DevicePath()));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, PortOf(sim.DevicePath()));
        QVERIFY(s.waitForConnected(3000));

        const QByteArray temps = Ask(s, Frame({0x01, 0x03, 0x00, tk86::Reg::ChannelTemp, 0x00, 0x04}), 13);
        QCOMPARE(temps.size(), 13);
        QVERIFY(TrailerHolds(temps));
        QCOMPARE(temps.left(3), QByteArray("\x01\x03\x08", 3));
        QVERIFY(Word(temps, 3) > 200 && Word(temps, 3) < 280);
        QCOMPARE(Word(temps, 7), int(tk86::ChannelErrorValue));

        const QByteArray echo = Frame({0x01, 0x06, 0x01, 0xF4, 0xFF, 0xFB});
        QCOMPARE(Ask(s, echo, echo.size()), echo);
        const QByteArray offset = Ask(s, Frame({0x01, 0x03, 0x01, 0xF4, 0x00, 0x01}), 7);
        QVERIFY(TrailerHolds(offset));
        QCOMPARE(Word(offset, 3), -5);

        QCOMPARE(Ask(s, Frame({0x02, 0x03, 0x00, 0x28, 0x00, 0x01}), 1, 300), QByteArray());
        const QByteArray broadcast = Ask(s, Frame({0x00, 0x03, 0x00, 0x28, 0x00, 0x01}), 7);
        QCOMPARE(broadcast.left(3), QByteArray("\x01\x03\x02", 3));
        QVERIFY(TrailerHolds(broadcast));
    }

    // A second client takes the module: the first one's connection is closed.
    void newClientTakesThePlace() {
        SimProcess sim;
        QVERIFY(sim.Start({"--tcp", "127.0.0.1:0"}));
        const QByteArray read = Frame({0x01, 0x03, 0x00, 0x28, 0x00, 0x01});
        QTcpSocket first, second;
        first.connectToHost(QHostAddress::LocalHost, PortOf(sim.DevicePath()));
        QVERIFY(first.waitForConnected(3000));
        QCOMPARE(Ask(first, read, 7).size(), 7);
        second.connectToHost(QHostAddress::LocalHost, PortOf(sim.DevicePath()));
        QVERIFY(second.waitForConnected(3000));
        QVERIFY(first.state() == QAbstractSocket::UnconnectedState || first.waitForDisconnected(3000));
        QCOMPARE(Ask(second, read, 7).size(), 7);
    }

    // The vanish fault: the first reply arrives whole, then the gateway is gone, connection and port.
    void vanishingGateway() {
        SimProcess sim;
        QVERIFY(sim.Start({"--tcp", "127.0.0.1:0", "--fault", "vanish"}));
        QTcpSocket s;
        s.connectToHost(QHostAddress::LocalHost, PortOf(sim.DevicePath()));
        QVERIFY(s.waitForConnected(3000));
        QVERIFY(TrailerHolds(Ask(s, Frame({0x01, 0x03, 0x00, 0x28, 0x00, 0x01}), 7)));
        QVERIFY(s.state() == QAbstractSocket::UnconnectedState || s.waitForDisconnected(3000));
        QTcpSocket again;
        again.connectToHost(QHostAddress::LocalHost, PortOf(sim.DevicePath()));
        QVERIFY(!again.waitForConnected(3000));
        QCOMPARE(again.error(), QAbstractSocket::ConnectionRefusedError);
        QVERIFY(sim.Running());
    }

    // The unit id picks the station: its own and 0 are answered, another is not there.
    void modbusTcpWithMbpoll_data() {
        QTest::addColumn<int>("unit");
        QTest::addColumn<bool>("answered");
        QTest::newRow("its station") << 5 << true;
        QTest::newRow("unit 0") << 0 << true;
        QTest::newRow("another station") << 6 << false;
    }
    void modbusTcpWithMbpoll() {
        QFETCH(int, unit);
        QFETCH(bool, answered);
        SimProcess sim;
        QVERIFY(sim.Start({"--mbtcp", "127.0.0.1:0", "--address", "5", "--broken", "2"}));
        QVERIFY2(sim.DevicePath().startsWith("mbtcp://127.0.0.1:"), qPrintable(sim.DevicePath()));
        const MbPoll r = MbPollTcp(sim.DevicePath(), Holding(tk86::Reg::ChannelTemp, 4, unit));
        QVERIFY2(r.finished, qPrintable(r.text));
        if (!answered) {
            QVERIFY2(r.values.isEmpty() && r.text.contains("timed out"), qPrintable(r.text));
            return;
        }
        QCOMPARE(r.values.size(), 4);
        QCOMPARE(r.values[1], int(tk86::ChannelErrorValue));
        QVERIFY2(r.values[2] > 3400 && r.values[2] < 3600, qPrintable(r.text));
    }

    void modbusTcpWritesAndExceptions() {
        SimProcess sim;
        QVERIFY(sim.Start({"--mbtcp", "127.0.0.1:0"}));
        const MbPoll w = MbPollTcp(sim.DevicePath(), WriteAt(tk86::Reg::SensorType),
                                   {"16", "1", "0", "23"}); // K, PT1000, PT100, N
        QVERIFY2(w.text.contains("Written 4 references"), qPrintable(w.text));
        QCOMPARE(MbPollTcp(sim.DevicePath(), Holding(tk86::Reg::SensorType, 4, 1)).values,
                 (QList<int>{16, 1, 0, 23}));
        const MbPoll bad = MbPollTcp(sim.DevicePath(), WriteAt(tk86::Reg::SensorType), {"5"});
        QVERIFY2(bad.text.contains("Illegal data value"), qPrintable(bad.text));
        const MbPoll beyond = MbPollTcp(sim.DevicePath(), Holding(0x01F8, 1, 1));
        QVERIFY2(beyond.text.contains("Illegal data address"), qPrintable(beyond.text));
    }

    // A port another program holds cannot be listened on: told, and the program ends with status 1.
    void portInUse() {
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        QProcess p;
        p.start(SimProcess::ProgramPath(),
                {"--tcp", QStringLiteral("127.0.0.1:%1").arg(holder.serverPort())});
        QVERIFY(p.waitForFinished(5000));
        QCOMPARE(p.exitCode(), 1);
        QVERIFY2(p.readAllStandardError().contains("cannot listen on 127.0.0.1:"), "told why");
    }
};

QTEST_GUILESS_MAIN(TestSimTcp)
#include "test_sim_tcp.moc"
