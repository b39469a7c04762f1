// SPDX-License-Identifier: GPL-3.0-or-later
// The serial port object on the production layer against tk86-sim with random noise on the line, on
// real time. Noise that waits on the line while a request is written is read by the write's wait, and
// the event loop's own notification for it then reads nothing: the device must not be taken for lost.
#include "codec/crc16.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/qtsio.h"
#include "sim/simfixture.h"

#include <QThread>
#include <QtTest>
#include <memory>

using namespace tk86;

class TestE2ENoisyLine : public QObject {
    Q_OBJECT
    SimProcess sim_;

private slots:
    void requestsOnANoisyLine() {
        QVERIFY2(sim_.Start({"--fault", "noise"}), qPrintable(SimProcess::ProgramPath()));
        qputenv("TK86_PORTS", sim_.DevicePath().toLocal8Bit());
        std::unique_ptr<Timer> timer(CreateTimer());
        cComm comm;
        comm.InitObject(timer.get());
        int announced = 0;
        connect(&comm, &cComm::OnComm, [&] { ++announced; });
        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 0);
        auto& lib = SystemQtSerialLib();

        int sent = 0, goodReplies = 0;
        constexpr int Rounds = 6;
        for (int round = 0; round < Rounds; ++round) {
            // A busy event loop (1 to 2.5 s between noise bursts): noise is likely to be waiting.
            QThread::msleep(1200);
            QMetaObject::invokeMethod(
                &comm,
                [&] {
                    ByteArray request{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
                    sent += comm.SendData(request) ? 1 : 0;
                },
                Qt::QueuedConnection);
            const int before = announced;
            [[maybe_unused]] const bool answered = QTest::qWaitFor([&] { return announced > before; }, 2500);
            QTest::qWait(50);
            QVERIFY2(!lib.IsLost(1), qPrintable(QStringLiteral("lost in round %1").arg(round + 1)));
            // The module's reply, possibly with noise before or after it.
            const ByteArray got = comm.GetData();
            bool good = false;
            for (std::size_t at = 0; !good && at + 7 <= got.size(); ++at) {
                const ByteArray frame(got.begin() + std::ptrdiff_t(at), got.begin() + std::ptrdiff_t(at + 7));
                good = frame[0] == 0x01 && frame[1] == 0x03 && frame[2] == 0x02 && CheckCRC(frame, 7);
            }
            goodReplies += good ? 1 : 0;
        }
        QCOMPARE(sent, Rounds);
        QVERIFY2(goodReplies > 0, "noise spoiled every reply");
        comm.CloseComm();
    }
};

QTEST_GUILESS_MAIN(TestE2ENoisyLine)
#include "test_e2e_noisyline.moc"
