// SPDX-License-Identifier: GPL-3.0-or-later
// The recording layer that other tests build on: its log, scripted ports, arrivals and responder.
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <QtTest>

using namespace tk86;

class TestFakeSio : public QObject {
    Q_OBJECT
private slots:
    void init() { SetClock(&clock_); }
    void cleanup() { SetClock(nullptr); }

    void logsEveryCallInOrder() {
        FakeSerialLib sio;
        sio.AddPort(3);
        QCOMPARE(sio.sio_open(3), 0);
        QCOMPARE(sio.sio_ioctl(3, 12, 3), 0);
        std::uint8_t buf[8];
        QCOMPARE(sio.sio_read(3, buf, 8), 0);
        std::uint32_t t = 1;
        QCOMPARE(sio.sio_GetWriteTimeouts(3, &t), 0);
        QCOMPARE(t, 0u);
        QCOMPARE(sio.sio_close(3), 0);
        QCOMPARE(sio.Log(), (QStringList{"sio_open(3)", "sio_ioctl(3,12,3)", "sio_read(3,8)",
                                         "sio_GetWriteTimeouts(3)", "sio_close(3)"}));
        QCOMPARE(sio.LogWithoutReads().size(), 4);
        QCOMPARE(sio.LogOf({"sio_open", "sio_close"}), (QStringList{"sio_open(3)", "sio_close(3)"}));
        QCOMPARE(sio.Count("sio_open", 3), 1);
        sio.ClearLog();
        QVERIFY(sio.Log().isEmpty());
    }

    void portsAreScripted() {
        FakeSerialLib sio;
        QCOMPARE(sio.sio_open(1), -1); // nothing is present until added
        sio.AddPorts({1, 2});
        sio.Refuse(2, SioOp::DTR, 7);
        QCOMPARE(sio.sio_open(1), 0);
        QCOMPARE(sio.sio_open(1), -1); // already open
        QCOMPARE(sio.sio_open(2), 0);
        QCOMPARE(sio.sio_DTR(2, 1), 7);
        sio.Accept(2, SioOp::DTR);
        QCOMPARE(sio.sio_DTR(2, 1), 0);
        QCOMPARE(sio.DTR(2), 1);
        QCOMPARE(sio.sio_ioctl(2, 99, 3), -1); // no such baud code
        QCOMPARE(sio.sio_ioctl(2, 5, 31), 0);
        QCOMPARE(sio.sio_getbaud(2), 300);
        QCOMPARE(sio.Mode(2), 31);
        sio.OverrideBaud(2, 0);
        QCOMPARE(sio.sio_getbaud(2), 0);
        QCOMPARE(sio.OpenPorts(), (std::vector<int>{1, 2}));
        sio.RemovePort(1); // pulled while open
        std::uint8_t buf[4];
        QCOMPARE(sio.sio_read(1, buf, 4), -1);
        QCOMPARE(sio.sio_close(1), 0);
        QCOMPARE(sio.sio_open(1), -1);
        QCOMPARE(sio.sio_getbaud(5), -1); // not open
    }

    void writesFailOrStopShort() {
        FakeSerialLib sio;
        sio.AddPort(1);
        sio.sio_open(1);
        const std::uint8_t data[] = {1, 2, 3, 4};
        QCOMPARE(sio.sio_write(1, data, 4), 4);
        sio.LimitWrites(1, 2);
        QCOMPARE(sio.sio_write(1, data, 4), 2);
        sio.FailWrites(1, -9);
        QCOMPARE(sio.sio_write(1, data, 4), -9);
        sio.ClearWriteFaults(1);
        QCOMPARE(sio.sio_write(1, data + 3, 1), 1);
        QCOMPARE(sio.Written(1), (ByteArray{1, 2, 3, 4, 1, 2, 4}));
        QCOMPARE(sio.Writes(1).size(), std::size_t(3));
        QCOMPARE(sio.Calls()[3].data, (ByteArray{1, 2, 3, 4})); // what was asked, even when it failed
        sio.ClearWritten(1);
        QVERIFY(sio.Written(1).empty());
    }

    void arrivalsOnVirtualTime() {
        FakeSerialLib sio;
        sio.AddPort(1);
        sio.Arrive(1, {9}); // closed: lost
        sio.sio_open(1);
        sio.Arrive(1, {1, 2, 3});
        sio.ArriveAt(20, 1, {4, 5});
        std::uint8_t buf[8] = {};
        QCOMPARE(sio.sio_read(1, buf, 2), 2);
        QCOMPARE(sio.Pending(1), 1);
        clock_.Advance(19);
        QCOMPARE(sio.Pending(1), 1);
        clock_.Advance(1);
        QCOMPARE(sio.sio_read(1, buf, 8), 3);
        QCOMPARE(ByteArray(buf, buf + 3), (ByteArray{3, 4, 5}));
        sio.ArriveAt(10, 1, {6});
        sio.sio_close(1);
        clock_.Advance(10);
        sio.sio_open(1);
        QCOMPARE(sio.Pending(1), 0); // the port was closed when it came: lost
    }

    // The input queue holds what the production layer holds: the first InputQueueBytes unread bytes;
    // past them the newest are dropped, and room made by a read takes later arrivals again.
    void inputQueueKeepsTheHead() {
        FakeSerialLib sio;
        sio.AddPort(1);
        sio.sio_open(1);
        ByteArray burst(InputQueueBytes + 10);
        for (std::size_t i = 0; i < burst.size(); ++i)
            burst[i] = std::uint8_t(i % 251);
        sio.Arrive(1, burst);
        QCOMPARE(sio.Pending(1), InputQueueBytes);
        std::vector<std::uint8_t> buf(InputQueueBytes + 10);
        QCOMPARE(sio.sio_read(1, buf.data(), 4), 4);
        sio.Arrive(1, {0xAA, 0xBB, 0xCC, 0xDD, 0xEE}); // room for four
        QCOMPARE(sio.sio_read(1, buf.data(), int(buf.size())), InputQueueBytes);
        QCOMPARE(ByteArray(buf.begin(), buf.end() - 14), ByteArray(burst.begin() + 4, burst.end() - 10));
        QCOMPARE(ByteArray(buf.end() - 14, buf.end() - 10), (ByteArray{0xAA, 0xBB, 0xCC, 0xDD}));
    }

    // A port that keeps what arrives while closed (a pseudo-terminal's system does): only a flush of
    // its input drops it; a flush of its output does not.
    void keptWhileClosedUntilFlushed() {
        FakeSerialLib sio;
        sio.AddPort(1);
        sio.KeepInputWhileClosed(1);
        sio.Arrive(1, {1, 2});
        QCOMPARE(sio.sio_open(1), 0);
        QCOMPARE(sio.Pending(1), 2);
        QCOMPARE(sio.sio_flush(1, FlushOutput), 0);
        QCOMPARE(sio.Pending(1), 2);
        QCOMPARE(sio.sio_flush(1, FlushInput), 0);
        QCOMPARE(sio.Pending(1), 0);
        QCOMPARE(sio.sio_flush(1, 3), -1);
        sio.sio_close(1);
        QCOMPARE(sio.sio_flush(1, FlushBoth), -1); // closed
        QCOMPARE(sio.LogOf({"sio_flush"}),
                 (QStringList{"sio_flush(1,1)", "sio_flush(1,0)", "sio_flush(1,3)", "sio_flush(1,2)"}));
    }

    void responderAnswersWrites() {
        FakeSerialLib sio;
        sio.AddPort(2);
        QList<int> heardAt;
        sio.SetResponder(2, [&](const ByteArray& written, int baud) -> std::optional<FakeSerialLib::Reply> {
            heardAt << baud;
            if (baud != 9600) return std::nullopt;
            return FakeSerialLib::Reply{{written[0], 0x03}, 30, {{50, {0xAA}}}};
        });
        sio.sio_open(2);
        sio.sio_ioctl(2, 13, 3); // 19200: no answer
        const std::uint8_t req[] = {0x01, 0x03};
        sio.sio_write(2, req, 2);
        clock_.Advance(100);
        QCOMPARE(sio.Pending(2), 0);
        sio.sio_ioctl(2, 12, 3);
        sio.sio_write(2, req, 2);
        clock_.Advance(29);
        QCOMPARE(sio.Pending(2), 0);
        clock_.Advance(1);
        QCOMPARE(sio.Pending(2), 2);
        clock_.Advance(20);
        QCOMPARE(sio.Pending(2), 3);
        QCOMPARE(heardAt, (QList<int>{19200, 9600}));
        sio.FailWrites(2);
        sio.sio_write(2, req, 2); // nothing left the port: the module hears nothing
        QCOMPARE(heardAt.size(), 2);
    }

    void scheduledArrivalAfterTheFakeIsGone() {
        {
            FakeSerialLib sio;
            sio.AddPort(1);
            sio.sio_open(1);
            sio.ArriveAt(10, 1, {1});
        }
        clock_.Advance(20); // must not touch the destroyed fake
    }

private:
    ManualClock clock_;
};

QTEST_GUILESS_MAIN(TestFakeSio)
#include "test_fakesio.moc"
