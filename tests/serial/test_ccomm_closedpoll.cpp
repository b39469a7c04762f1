// A closed port stops its polling once no reception is left to announce, so that an idle window
// does not wake 20 times a second; a reception under way when the port closes is still announced.
#include "platform/timer.h"
#include "serial/cComm.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <QtTest>
#include <memory>

using namespace tk86;

class TestCCommClosedPoll : public QObject {
    Q_OBJECT
private slots:
    void init() {
        clock_ = std::make_unique<ManualClock>();
        SetClock(clock_.get());
        sio_ = std::make_unique<FakeSerialLib>(clock_.get());
        sio_->AddPort(1);
        timer_.reset(CreateTimer());
        comm_ = std::make_unique<cComm>(*sio_);
        comm_->InitObject(timer_.get());
        onComm_ = 0;
        QObject::connect(comm_.get(), &cComm::OnComm, [this] { ++onComm_; });
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
    }
    void cleanup() {
        comm_.reset();
        timer_.reset();
        sio_.reset();
        SetClock(nullptr);
        clock_.reset();
    }

    void closedPortStopsPolling_data() {
        QTest::addColumn<int>("pendingBytes");
        QTest::addColumn<int>("announcements");
        QTest::newRow("nothing pending") << 0 << 0;
        QTest::newRow("reception under way") << 8 << 1;
    }
    void closedPortStopsPolling() {
        QFETCH(int, pendingBytes);
        QFETCH(int, announcements);
        if (pendingBytes > 0) {
            sio_->Arrive(1, ByteArray(static_cast<std::size_t>(pendingBytes), 0x5A));
            clock_->Advance(50); // one poll reads them
            QCOMPARE(comm_->DataLen(), pendingBytes);
        }
        comm_->CloseComm();
        QVERIFY(timer_->Enabled()); // the close itself leaves the timer as it was
        clock_->Advance(400);
        QCOMPARE(onComm_, announcements);
        QVERIFY(!timer_->Enabled());
        const int reads = sio_->Count("sio_read");
        clock_->Advance(1000);
        QCOMPARE(sio_->Count("sio_read"), reads);
        QCOMPARE(comm_->DataLen(), pendingBytes);
    }

    void reopeningPollsAgain() {
        comm_->CloseComm();
        clock_->Advance(100);
        QVERIFY(!timer_->Enabled());
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        QVERIFY(timer_->Enabled());
        sio_->Arrive(1, ByteArray{1, 2, 3});
        clock_->Advance(200);
        QCOMPARE(onComm_, 1);
        QVERIFY(timer_->Enabled()); // an open port keeps polling
    }

private:
    std::unique_ptr<ManualClock> clock_;
    std::unique_ptr<FakeSerialLib> sio_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<cComm> comm_;
    int onComm_ = 0;
};

QTEST_GUILESS_MAIN(TestCCommClosedPoll)
#include "test_ccomm_closedpoll.moc"
