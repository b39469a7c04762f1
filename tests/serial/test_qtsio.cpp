// SPDX-License-Identifier: GPL-3.0-or-later
// The production serial layer with cComm and real timers on pseudo-terminal pairs made here: line
// settings as the other end sees them, bytes both ways, a vanishing other end and opening again.
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/portmap.h"
#include "serial/qtsio.h"

#include "tests/support/procstats.h"
#include <QTemporaryDir>

#include <QSerialPort>
#include <QtTest>
#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <poll.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

using namespace tk86;

namespace {

// A pseudo-terminal pair: the test keeps the controlling end, the tool opens the device end.
struct Pty {
    int master = -1;
    QString device;

    bool Make() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        device = QString::fromLocal8Bit(::ptsname(master));
        termios tio{};
        if (::tcgetattr(master, &tio) != 0) return false;
        ::cfmakeraw(&tio);
        return ::tcsetattr(master, TCSANOW, &tio) == 0;
    }
    void CloseMaster() {
        if (master >= 0) ::close(master);
        master = -1;
    }
    ~Pty() { CloseMaster(); }

    // Reads from the controlling end until n bytes came or timeoutMs passed.
    QByteArray Read(int n, int timeoutMs) const {
        QByteArray got;
        QElapsedTimer t;
        t.start();
        while (got.size() < n && t.elapsed() < timeoutMs) {
            pollfd p{master, POLLIN, 0};
            if (::poll(&p, 1, 50) > 0 && (p.revents & POLLIN)) {
                char buf[256];
                const ssize_t r = ::read(master, buf, sizeof buf);
                if (r > 0) got.append(buf, r);
            }
        }
        return got;
    }
};

// Writes bytes into the controlling end from a thread of its own, so that the event loop of the test
// keeps running (and reading) while the pseudo-terminal's queue is full. It never blocks: on
// destruction it stops at once, even with the queue full.
class Feeder {
public:
    // Writes data once; with repeat, again and again until destroyed.
    Feeder(int fd, QByteArray data, bool repeat = false) : fd_(fd), flags_(::fcntl(fd, F_GETFL)) {
        ::fcntl(fd_, F_SETFL, flags_ | O_NONBLOCK);
        thread_ = std::thread([this, data, repeat] {
            do
                WriteAll(data);
            while (repeat && !stop_);
        });
    }
    ~Feeder() {
        stop_ = true;
        thread_.join();
        ::fcntl(fd_, F_SETFL, flags_);
    }
    Feeder(const Feeder&) = delete;
    Feeder& operator=(const Feeder&) = delete;

private:
    void WriteAll(const QByteArray& data) {
        qsizetype done = 0;
        while (done < data.size() && !stop_) {
            const ssize_t w = ::write(fd_, data.constData() + done, size_t(data.size() - done));
            if (w > 0) {
                done += w;
            } else if (w < 0 && errno == EAGAIN) {
                pollfd p{fd_, POLLOUT, 0};
                ::poll(&p, 1, 20);
            } else {
                return;
            }
        }
    }
    int fd_;
    int flags_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// n bytes that tell their position: a lost, repeated or reordered piece shows.
QByteArray Counting(int n) {
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

QByteArray ToQt(const ByteArray& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
}

// Runs fn with stderr going to a file and returns what was written there.
QString CaptureStderr(const std::function<void()>& fn) {
    QTemporaryFile file;
    if (!file.open()) return {};
    std::fflush(stderr);
    const int saved = ::dup(2);
    ::dup2(file.handle(), 2);
    fn();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    file.seek(0);
    return QString::fromUtf8(file.readAll());
}

} // namespace

class TestQtSio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        link_ = dir_.filePath("port1");
        missing_ = dir_.filePath("no-such-device");
        // Port 1 is a link the tests point at a fresh pseudo-terminal; port 2 names nothing.
        qputenv("TK86_PORTS", (link_ + ',' + missing_).toLocal8Bit());
        QCOMPARE(PortMap::Instance().Count(), 2);
        QCOMPARE(PortMap::Instance().Path(1), link_);
    }

    void init() {
        pty_ = std::make_unique<Pty>();
        QVERIFY(pty_->Make());
        QFile::remove(link_);
        QVERIFY(QFile::link(pty_->device, link_));
        timer_.reset(CreateTimer());
        comm_ = std::make_unique<cComm>(); // the system layer
        comm_->InitObject(timer_.get());
        connect(comm_.get(), &cComm::OnComm, [this] { ++onComm_; });
        onComm_ = 0;
    }
    void cleanup() {
        comm_.reset();
        timer_.reset();
        pty_.reset();
    }

    void lineSettingsSeenByTheOtherEnd_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("stopBit");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("speed");
        QTest::newRow("9600, 2 stop bits") << 9600 << 1 << 0 << int(B9600);
        QTest::newRow("9600, 1 stop bit") << 9600 << 0 << 0 << int(B9600);
        QTest::newRow("19200, 2 stop bits, even") << 19200 << 1 << 2 << int(B19200);
        QTest::newRow("115200, odd") << 115200 << 0 << 1 << int(B115200);
    }
    void lineSettingsSeenByTheOtherEnd() {
        QFETCH(int, rate);
        QFETCH(int, stopBit);
        QFETCH(int, parity);
        QFETCH(int, speed);
        QCOMPARE(comm_->OpenComm(1, rate, stopBit, parity), 0);
        QCOMPARE(int(comm_->PortOpen()), -1);
        auto& lib = SystemQtSerialLib();
        QVERIFY(lib.IsPseudoTerminal(1));
        QCOMPARE(lib.sio_getbaud(1), rate);
        termios tio{};
        QCOMPARE(::tcgetattr(pty_->master, &tio), 0);
        QCOMPARE(int(::cfgetospeed(&tio)), speed);
        QCOMPARE(bool(tio.c_cflag & CSTOPB), stopBit == 1);
        QCOMPARE(int(tio.c_cflag & CSIZE), int(CS8));
        comm_->CloseComm();
        QCOMPARE(int(comm_->PortOpen()), 0);
    }

    void bytesBothWays() {
        QCOMPARE(comm_->OpenComm(1, 9600, 1, 0), 0);
        ByteArray request{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
        QVERIFY(comm_->SendData(request));
        QCOMPARE(pty_->Read(8, 3000), QByteArray("\x01\x03\x00\x28\x00\x01\x04\x02", 8));

        const QByteArray reply("\x01\x03\x02\x00\xFB\xF8\x07", 7);
        QElapsedTimer t;
        t.start();
        QCOMPARE(::write(pty_->master, reply.constData(), size_t(reply.size())), ssize_t(reply.size()));
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 5000));
        QVERIFY2(t.elapsed() >= 100, "OnComm only after a quiet gap");
        QCOMPARE(onComm_, 1);
        const ByteArray got = comm_->GetData();
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(got.data()), qsizetype(got.size())), reply);
    }

    void vanishingOtherEndLeavesProcessIdle() {
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        pty_->CloseMaster();
        auto& layer = SystemQtSerialLib();
        QTRY_VERIFY_WITH_TIMEOUT(layer.IsLost(1), 3000); // the layer has noticed
        const double cpu0 = procstats::CpuSeconds();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(1000);
        const double share = (procstats::CpuSeconds() - cpu0) / (double(wall.elapsed()) / 1000.0);
        QVERIFY2(share < 0.2, qPrintable(QStringLiteral("CPU share %1").arg(share)));
        auto& lib = SystemQtSerialLib();
        QVERIFY(lib.IsLost(1));
        std::uint8_t buf[16];
        QVERIFY(lib.sio_read(1, buf, 16) < 0);
        ByteArray probe{0x00, 0x03};
        QVERIFY(!comm_->SendData(probe));
        QCOMPARE(comm_->GetData().size(), std::size_t(1)); // nothing came

        // Close, and open again on a new pair behind the same port number.
        comm_->CloseComm();
        Pty again;
        QVERIFY(again.Make());
        QFile::remove(link_);
        QVERIFY(QFile::link(again.device, link_));
        QCOMPARE(comm_->OpenComm(1, 9600, 1, 0), 0);
        ByteArray request{0x11, 0x22};
        QVERIFY(comm_->SendData(request));
        QCOMPARE(again.Read(2, 3000), QByteArray("\x11\x22"));
        QCOMPARE(::write(again.master, "\x33\x44\x55", 3), ssize_t(3));
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 5000));
        QCOMPARE(comm_->GetData(), (ByteArray{0x33, 0x44, 0x55}));
        comm_->CloseComm();
    }

    void portsThatDoNotOpen() {
        QString err;
        std::vector<std::int32_t> list;
        std::int32_t count = -1;
        err = CaptureStderr([&] {
            QCOMPARE(comm_->OpenComm(2, 9600, 0, 0), 1);
            QCOMPARE(comm_->OpenComm(2, 9600, 0, 0), 1); // told once only
            QCOMPARE(comm_->OpenComm(3, 9600, 0, 0), 1); // beyond the map: nothing to tell
            count = comm_->GetComPortList(list);
        });
        QCOMPARE(err, "tk86: " + missing_ + ": no such device\n");
        QCOMPARE(count, 1);
        QCOMPARE(list[0], 1);
        QCOMPARE(int(comm_->PortOpen()), 0);
    }

    // A burst reaches GetData head first, in order; past the receive buffer's size the newest bytes
    // are dropped, and nothing of the burst turns up in a later reception.
    void burstKeepsItsHead_data() {
        QTest::addColumn<int>("burst");
        QTest::newRow("10 000 bytes, whole") << 10000;
        QTest::newRow("30 000 bytes, the first 20 480") << 30000;
    }
    void burstKeepsItsHead() {
        QFETCH(int, burst);
        QCOMPARE(comm_->OpenComm(1, 115200, 0, 0), 0);
        const QByteArray all = Counting(burst);
        {
            Feeder feed(pty_->master, all);
            QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 10000));
        }
        const QByteArray got = ToQt(comm_->GetData());
        QCOMPARE(got.size(), std::min(burst, int(cComm::RecvBufferSize)));
        QVERIFY(got == all.left(got.size()));

        QCOMPARE(::write(pty_->master, "\x01\x02\x03", 3), ssize_t(3));
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 1; }, 5000));
        QCOMPARE(ToQt(comm_->GetData()), QByteArray("\x01\x02\x03"));
    }

    // What the other end wrote while the port was closed is no reply to anything after the open.
    void bytesFromBeforeAnOpenAreDiscarded() {
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        comm_->CloseComm();
        QCOMPARE(::write(pty_->master, "\x11\x03\x02\x00\xFB", 5), ssize_t(5));
        QTest::qWait(50);
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        QTest::qWait(400);
        QCOMPARE(onComm_, 0);
        QCOMPARE(comm_->DataLen(), 0);
        QCOMPARE(::write(pty_->master, "\x21\x22", 2), ssize_t(2));
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 5000));
        QCOMPARE(ToQt(comm_->GetData()), QByteArray("\x21\x22"));
    }

    // Noise waiting on the line as a request is written: the write's wait reads it, and the read
    // notification that the event loop already had for it then finds nothing. That is no lost
    // device: every write completes, and a reply after the noise is received whole.
    void noiseWhileWritingIsNoLostDevice() {
        QCOMPARE(comm_->OpenComm(1, 115200, 0, 0), 0);
        auto& lib = SystemQtSerialLib();
        int sent = 0;
        for (int i = 0; i < 20; ++i) {
            QCOMPARE(::write(pty_->master, "\x5A\xA5\x00\xFF", 4), ssize_t(4));
            // The request goes out from a posted event, which the loop handles before the line's
            // notification in the same pass (as a button press is).
            QMetaObject::invokeMethod(
                comm_.get(),
                [this, &sent] {
                    ByteArray request{0x01, 0x03, 0x00, 0x28, 0x00, 0x01, 0x04, 0x02};
                    if (comm_->SendData(request)) ++sent;
                },
                Qt::QueuedConnection);
            QThread::msleep(10);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
            QVERIFY2(!lib.IsLost(1), qPrintable(QStringLiteral("lost after %1 requests").arg(i + 1)));
            pty_->Read(8, 0);
        }
        QCOMPARE(sent, 20);
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 5000));
        comm_->GetData();
        const int before = onComm_;
        QCOMPARE(::write(pty_->master, "\x01\x03\x02\x00\xFB\xF8\x07", 7), ssize_t(7));
        QVERIFY(QTest::qWaitFor([&] { return onComm_ > before; }, 5000));
        QCOMPARE(ToQt(comm_->GetData()), QByteArray("\x01\x03\x02\x00\xFB\xF8\x07", 7));
    }

    // A flood costs a small, bounded amount of memory while it lasts and gives it back afterwards.
    void floodMemoryIsBounded() {
#if defined(__SANITIZE_ADDRESS__)
        QSKIP("the address sanitizer keeps freed memory in quarantine: resident figures say nothing here");
#endif
        QCOMPARE(comm_->OpenComm(1, 115200, 0, 0), 0);
        QTest::qWait(100);
        const long base = procstats::RssKiB();
        long peak = base;
        {
            Feeder flood(pty_->master, QByteArray(65536, '\x55'), true);
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 3000) {
                QTest::qWait(20);
                peak = std::max(peak, procstats::RssKiB());
            }
        }
        QVERIFY(QTest::qWaitFor([this] { return onComm_ > 0; }, 10000));
        comm_->GetData();
        QTest::qWait(300);
        const long settled = procstats::RssKiB();
        const QString figures =
            QStringLiteral("resident KiB: base %1, peak %2, settled %3").arg(base).arg(peak).arg(settled);
        qInfo("%s", qPrintable(figures));
        QVERIFY2(peak - base < 4096, qPrintable(figures));
        QVERIFY2(settled - base < 1024, qPrintable(figures));
    }

    // A port that another program holds is called busy, with the holder that its lock file names,
    // never a permission problem.
    void heldPortIsBusy() {
        QSerialPort holder(link_);
        QVERIFY(holder.open(QIODevice::ReadWrite));
        const QString err = CaptureStderr([&] { QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 1); });
        holder.close();
        QVERIFY2(err.startsWith("tk86: " + link_ + ": device busy: held by "), qPrintable(err));
        QVERIFY2(err.contains(QStringLiteral("pid %1").arg(::getpid())), qPrintable(err));
        QVERIFY2(!err.contains("permission"), qPrintable(err));
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0); // free again
    }

    void openedTwiceIsRefused() {
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        QCOMPARE(SystemSerialLib().sio_open(1), -1);
        comm_->CloseComm();
        QCOMPARE(SystemSerialLib().sio_open(1), 0);
        QCOMPARE(SystemSerialLib().sio_close(1), 0);
        QCOMPARE(SystemSerialLib().sio_close(1), -1);
    }

private:
    QTemporaryDir dir_;
    QString link_, missing_;
    std::unique_ptr<Pty> pty_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<cComm> comm_;
    int onComm_ = 0;
};

QTEST_GUILESS_MAIN(TestQtSio)
#include "test_qtsio.moc"
