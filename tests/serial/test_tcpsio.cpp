// SPDX-License-Identifier: GPL-3.0-or-later
// The serial layer for gateways with cComm, against a gateway's end played here on 127.0.0.1: the
// connection made only once the port is used, the line calls taken, a reply cut by the network taken
// as one reception by the quiet gap (virtual time), a refused connection, a connect timeout, and a
// connection that ends in the middle of a reply: each a lost port, told on standard error.
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/portlinks.h"
#include "serial/portmap.h"
#include "serial/tcpsio.h"
#include "tests/support/manualclock.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QtTest>
#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tk86;

Q_DECLARE_METATYPE(tk86::LinkState)

namespace {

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

// A port on 127.0.0.1 that takes no connection at once: it listens with a backlog of one, which one
// connection (never accepted) fills, so that the next connection's first packet goes unanswered.
struct FullBacklog {
    int fd = -1;
    QTcpSocket filler;
    quint16 port = 0;

    bool Make() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 0) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port = ntohs(a.sin_port);
        filler.connectToHost(QHostAddress::LocalHost, port);
        return filler.waitForConnected(3000);
    }
    ~FullBacklog() {
        if (fd >= 0) ::close(fd);
    }
};

const QByteArray Request("\x01\x03\x00\x28\x00\x01\x04\x02", 8);
const QByteArray Reply("\x01\x03\x02\x00\xFB\xF9\xC7", 7);

} // namespace

class TestTcpSio : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        SetClock(&clock_);
        QVERIFY(gateway_.listen(QHostAddress::LocalHost, 0));
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        const quint16 refusing = gone.serverPort();
        gone.close();
        QVERIFY(backlog_.Make());
        // Port 1 is the gateway, 2 refuses, 3 never answers, 4 is no gateway address, 5 is the gateway
        // by the name of this machine's loopback.
        qputenv("TK86_PORTS",
                QStringLiteral(
                    "tcp://127.0.0.1:%1,tcp://127.0.0.1:%2,tcp://127.0.0.1:%3,tcp://gw,tcp://localhost:%1")
                    .arg(gateway_.serverPort())
                    .arg(refusing)
                    .arg(backlog_.port)
                    .toLatin1());
        PortMap::Refresh();
        refused_ = PortMap::Instance().Path(2);
    }
    void cleanupTestCase() { SetClock(nullptr); }

    void init() {
        lib_ = std::make_unique<TcpSerialLib>();
        timer_.reset(CreateTimer());
        comm_ = std::make_unique<cComm>(*lib_);
        comm_->InitObject(timer_.get());
        onComm_.clear();
        connect(comm_.get(), &cComm::OnComm, [this] { onComm_ << clock_.Now(); });
    }
    void cleanup() {
        comm_.reset();
        timer_.reset();
        lib_.reset();
        peer_.reset();
        while (gateway_.hasPendingConnections())
            delete gateway_.nextPendingConnection();
    }

    // Listing the ports opens and closes each: a gateway is listed and nothing connects to it.
    void listingConnectsNowhere() {
        std::vector<std::int32_t> list;
        QString err;
        std::int32_t count = 0;
        err = CaptureStderr([&] { count = comm_->GetComPortList(list); });
        QCOMPARE(count, 4);
        QCOMPARE((std::vector<std::int32_t>(list.begin(), list.begin() + 4)),
                 (std::vector<std::int32_t>{1, 2, 3, 5}));
        QTest::qWait(100);
        QVERIFY(!gateway_.hasPendingConnections());
        QCOMPARE(err,
                 QString("tk86: tcp://gw: not a gateway address (tcp://HOST:PORT, the port 1 to 65535)\n"));
        QCOMPARE(comm_->OpenComm(4, 9600, 0, 0), 1);
    }

    // The gateway holds the line: any settings open the port, and the rate is kept for the timeouts.
    void lineSettingsAreTheGateways() {
        QCOMPARE(comm_->OpenComm(1, 115200, 1, 2), 0);
        QCOMPARE(lib_->sio_getbaud(1), 115200);
        QCOMPARE(lib_->sio_DTR(1, 0), 0);
        QCOMPARE(lib_->sio_flowctrl(1, 3), 0);
        QCOMPARE(lib_->sio_open(1), -1); // open already
        Connect();
        QCOMPARE(PortLinkStates().State(1), LinkState::Connected);
        comm_->CloseComm();
        QCOMPARE(PortLinkStates().State(1), LinkState::None);
    }

    // A request made before the connection is up waits in the socket and leaves once it is.
    void requestBeforeTheConnection() {
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(comm_->SendData(request));
        Connect();
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(8));
        QCOMPARE(peer_->readAll(), Request);
    }

    // A name is looked up on a thread of its own; the request made meanwhile waits for the connection.
    void hostName() {
        QCOMPARE(comm_->OpenComm(5, 9600, 0, 0), 0);
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(comm_->SendData(request));
        Connect(5);
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(8));
        QCOMPARE(peer_->readAll(), Request);
        QCOMPARE(PortLinkStates().State(5), LinkState::Connected);
    }

    // The reply reaches the layer in two pieces `gap` ms apart: one reception when the line is quiet
    // no longer than the quiet gap between them, two when it is.
    void replyCutByTheNetwork_data() {
        QTest::addColumn<int>("cut");
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("receptions");
        QTest::newRow("3 + 4 bytes, 30 ms apart") << 3 << 30 << 1;
        QTest::newRow("1 + 6 bytes, 30 ms apart") << 1 << 30 << 1;
        QTest::newRow("3 + 4 bytes, 90 ms apart") << 3 << 90 << 1;
        QTest::newRow("3 + 4 bytes, 160 ms apart") << 3 << 160 << 2;
    }
    void replyCutByTheNetwork() {
        QFETCH(int, cut);
        QFETCH(int, gap);
        QFETCH(int, receptions);
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        Connect();
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(comm_->SendData(request));
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(8));
        peer_->readAll();
        Step(45); // just before a poll, which takes the first piece
        Deliver(Reply.left(cut));
        Step(gap);
        QCOMPARE(comm_->DataLen(), cut);
        const quint64 second = clock_.Now();
        Deliver(Reply.mid(cut));
        Step(400);
        QCOMPARE(onComm_.size(), receptions);
        QVERIFY2(onComm_.back() - second > quint64(comm_->QuietGap()), "announced only after a quiet gap");
        QCOMPARE(ToQt(comm_->GetData()), Reply);
    }

    // Nothing listens: the port is lost, as an adapter that went away is, and says why.
    void refusedConnection() {
        const QString err = CaptureStderr([&] {
            QCOMPARE(comm_->OpenComm(2, 9600, 0, 0), 0);
            QTRY_VERIFY(lib_->IsLost(2));
        });
        QCOMPARE(err, "tk86: " + refused_ + ": connection refused\n");
        QCOMPARE(PortLinkStates().State(2), LinkState::Refused);
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(!comm_->SendData(request));
        std::uint8_t buf[8];
        QVERIFY(lib_->sio_read(2, buf, 8) < 0);
        comm_->CloseComm();
        QCOMPARE(PortLinkStates().State(2), LinkState::None);
    }

    // No answer to the connection: given up after the connect timeout, not before.
    void connectionTimesOut() {
        QCOMPARE(comm_->OpenComm(3, 9600, 0, 0), 0);
        QCOMPARE(PortLinkStates().State(3), LinkState::Connecting);
        QString err = CaptureStderr([&] { Step(TcpSerialLib::ConnectTimeoutMs - 1); });
        QVERIFY(!lib_->IsLost(3));
        QVERIFY(err.isEmpty());
        err = CaptureStderr([&] { Step(1); });
        QVERIFY(lib_->IsLost(3));
        QCOMPARE(PortLinkStates().State(3), LinkState::TimedOut);
        QCOMPARE(err, "tk86: " + PortMap::Instance().Path(3) + ": no connection within 3 s\n");
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(!comm_->SendData(request));
    }

    // The gateway ends the connection in the middle of a reply: what came is received, then the port
    // is lost; closed and opened again it connects anew.
    void connectionEndsMidReply() {
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        Connect();
        ByteArray request(Request.begin(), Request.end());
        QVERIFY(comm_->SendData(request));
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(8));
        peer_->write(Reply.left(3));
        peer_->flush();
        const QString err = CaptureStderr([&] {
            peer_->disconnectFromHost();
            QTRY_VERIFY(lib_->IsLost(1));
        });
        QCOMPARE(err, "tk86: " + PortMap::Instance().Path(1) + ": the gateway closed the connection\n");
        QCOMPARE(PortLinkStates().State(1), LinkState::Dropped);
        Step(300);
        QCOMPARE(onComm_.size(), 1);
        QCOMPARE(ToQt(comm_->GetData()), Reply.left(3));
        QVERIFY(!comm_->SendData(request));

        comm_->CloseComm();
        QCOMPARE(comm_->OpenComm(1, 9600, 0, 0), 0);
        Connect();
        QVERIFY(comm_->SendData(request));
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(8));
    }

private:
    // Takes the port's connection at the gateway's end, and waits until the layer has it too.
    void Connect(int port = 1) {
        QTRY_VERIFY(gateway_.hasPendingConnections());
        peer_.reset(gateway_.nextPendingConnection());
        QTRY_VERIFY(lib_->IsConnected(port));
    }
    // The gateway sends bytes; back once the layer has them, so that the next poll reads them.
    void Deliver(const QByteArray& bytes) {
        const int before = lib_->Unread(1);
        peer_->write(bytes);
        peer_->flush();
        QTRY_COMPARE(lib_->Unread(1), before + int(bytes.size()));
    }
    // Virtual time, a millisecond at a time, with the sockets' events between.
    void Step(int ms) {
        for (int i = 0; i < ms; ++i) {
            clock_.Advance(1);
            QCoreApplication::processEvents();
        }
    }

    ManualClock clock_;
    QTcpServer gateway_;
    FullBacklog backlog_;
    QString refused_;
    std::unique_ptr<QTcpSocket> peer_;
    std::unique_ptr<TcpSerialLib> lib_;
    std::unique_ptr<Timer> timer_;
    std::unique_ptr<cComm> comm_;
    QList<quint64> onComm_;
};

QTEST_GUILESS_MAIN(TestTcpSio)
#include "test_tcpsio.moc"
