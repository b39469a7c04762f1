// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window against tk86-sim behind a simulated transparent gateway (--tcp) on 127.0.0.1, on
// real time: reading and configuring through it at any line setting, a reply the network cuts in two,
// a connection dropped in the middle of a read, a refused connection and a gateway that goes away.
// The cutting and the dropping are done by a relay here, between the window and the simulator.
#include "app/window/frmMain.h"
#include "serial/cComm.h"
#include "sim/simfixture.h"
#include "tests/support/controls.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QLabel>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace {

// Passes each client's bytes on to the simulator at once, and the simulator's reply back once it is
// whole (nothing more for 20 ms): cut in two pieces 30 ms apart, or its first half followed by the end
// of the connection.
class Relay : public QObject {
public:
    enum class Mode { Cut, DropMidReply };

    Relay(Mode mode, quint16 simPort) : mode_(mode), simPort_(simPort) {
        connect(&server_, &QTcpServer::newConnection, this, &Relay::Take);
    }
    bool Listen() { return server_.listen(QHostAddress::LocalHost, 0); }
    QString Path() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(server_.serverPort()); }
    int Cuts() const { return cuts_; }

private:
    void Take() {
        QTcpSocket* client = server_.nextPendingConnection();
        auto* sim = new QTcpSocket(client);
        auto* quiet = new QTimer(client);
        quiet->setSingleShot(true);
        quiet->setInterval(20);
        auto held = std::make_shared<QByteArray>();
        sim->connectToHost(QHostAddress::LocalHost, simPort_);
        connect(client, &QTcpSocket::readyRead, sim, [client, sim] { sim->write(client->readAll()); });
        connect(sim, &QTcpSocket::readyRead, quiet, [sim, quiet, held] {
            held->append(sim->readAll());
            quiet->start();
        });
        connect(quiet, &QTimer::timeout, client, [this, client, held] {
            const QByteArray reply = std::exchange(*held, {});
            const qsizetype half = reply.size() / 2;
            client->write(reply.left(half));
            client->flush();
            if (mode_ == Mode::DropMidReply) {
                client->abort();
                client->deleteLater();
                return;
            }
            ++cuts_;
            QPointer<QTcpSocket> later(client);
            QTimer::singleShot(30, client, [later, rest = reply.mid(half)] {
                if (later) later->write(rest);
            });
        });
        connect(client, &QTcpSocket::disconnected, client, &QObject::deleteLater);
    }

    Mode mode_;
    quint16 simPort_;
    QTcpServer server_;
    int cuts_ = 0;
};

quint16 PortOf(const QString& path) {
    return static_cast<quint16>(path.section(QLatin1Char(':'), -1).toUInt());
}

} // namespace

class TestE2EGateway : public QObject, tests::WindowDriver {
    Q_OBJECT
    tk86::SimProcess sim_;
    tests::TestSession session_;
    std::unique_ptr<Relay> cut_, drop_;
    QString simPath_, refusingPath_;

    QString Status(const char* name) const { return tests::Ctl<QLabel>(w, name)->text(); }
    QString PortStatus(int port, const QString& path, const char* words) const {
        return QStringLiteral("COM%1 (%2) %3").arg(port).arg(path, QString::fromUtf8(words));
    }

private slots:
    void initTestCase() {
        QVERIFY2(sim_.Start({"--tcp", "127.0.0.1:0"}), qPrintable(tk86::SimProcess::ProgramPath()));
        simPath_ = sim_.DevicePath();
        QVERIFY2(simPath_.startsWith("tcp://127.0.0.1:"), qPrintable(simPath_));
        cut_ = std::make_unique<Relay>(Relay::Mode::Cut, PortOf(simPath_));
        drop_ = std::make_unique<Relay>(Relay::Mode::DropMidReply, PortOf(simPath_));
        QVERIFY(cut_->Listen() && drop_->Listen());
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        refusingPath_ = QStringLiteral("tcp://127.0.0.1:%1").arg(gone.serverPort());
        gone.close();
        // COM1 the simulator, COM2 through the cutting relay, COM3 through the dropping one, COM4 refuses.
        qputenv("TK86_PORTS",
                QStringList{simPath_, cut_->Path(), drop_->Path(), refusingPath_}.join(',').toLatin1());
        w = std::make_unique<frmMain>();
        QCOMPARE(Box("ComboPort")->count(), 4);
        Edit("Slaveaddr")->setText("1");
    }
    void cleanupTestCase() {
        w.reset();
        sim_.Stop();
    }
    void cleanup() { session_.messages.clear(); }

    // CH1 read, an offset written and read back; the port panel's line settings make no difference.
    void readsAndConfiguresThroughTheGateway() {
        QVERIFY(Open(1));
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusPort"), PortStatus(1, simPath_, "网关 已打开"), 5000);
        QVERIFY(PressAndWait("Command8"));
        QVERIFY2(tests::Tenths().match(Edit("CH1")->text()).hasMatch(), qPrintable(Edit("CH1")->text()));
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        Edit("just1")->setText("1.5");
        QVERIFY(PressAndWait("Command3"));
        Edit("just1")->setText("0");
        QVERIFY(PressAndWait("Command2"));
        QCOMPARE(Edit("just1")->text(), QStringLiteral("1.5"));

        Button("cmdClosePort")->click();
        Box("Combt")->setCurrentIndex(Box("Combt")->findText("115200"));
        Box("StopBit")->setCurrentIndex(1);
        Box("Parity")->setCurrentIndex(2);
        Button("cmdOpenPort")->click();
        Edit("CH1")->clear();
        QVERIFY(PressAndWait("Command8"));
        QVERIFY2(tests::Tenths().match(Edit("CH1")->text()).hasMatch(), qPrintable(Edit("CH1")->text()));
        Box("StopBit")->setCurrentIndex(0);
        Box("Parity")->setCurrentIndex(0);
        QVERIFY(session_.messages.isEmpty());
    }

    // Every reply arrives in two pieces 30 ms apart: each is one reply, in its field, nothing dropped.
    void replyCutByTheNetwork() {
        QVERIFY(Open(2));
        const int cuts = cut_->Cuts();
        for (int i = 0; i < 5; ++i) {
            Edit("CH1")->clear();
            const int received = Received();
            QVERIFY(PressAndWait("Command8"));
            QTest::qWait(300); // a second part taken for a reply of its own would come now
            QCOMPARE(Received(), received + 1);
            QVERIFY2(tests::Tenths().match(Edit("CH1")->text()).hasMatch(), qPrintable(Edit("CH1")->text()));
            QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        }
        QCOMPARE(cut_->Cuts(), cuts + 5);
        QCOMPARE(Count(QStringLiteral("丢弃")), 0);
    }

    // The connection ends with half the reply delivered: the half is no value, the status bar says
    // the connection is lost, and the next read cannot be sent.
    void connectionDroppedMidRead() {
        QVERIFY(Open(3));
        tests::Ctl<QLabel>(w, "statusOutcome")->clear();
        Edit("CH1")->clear();
        QVERIFY(Press("Command8"));
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusPort"), PortStatus(3, drop_->Path(), "网关 连接已断开"),
                                  5000);
        // Half a reply is no reply: refused, whatever fault the decoding finds in it.
        QTRY_VERIFY_WITH_TIMEOUT(!Status("statusOutcome").isEmpty(), 5000);
        QVERIFY2(Status("statusOutcome") != QStringLiteral("应答正常"), qPrintable(Status("statusOutcome")));
        QCOMPARE(Edit("CH1")->text(), QStringLiteral(" "));
        QVERIFY(!Press("Command8"));
        QCOMPARE(session_.Texts(), QStringList{QStringLiteral("发送失败!")});
        QCOMPARE(Status("statusOutcome"), QStringLiteral("发送失败"));
    }

    void refusedConnection() {
        QVERIFY(Open(4));
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusPort"), PortStatus(4, refusingPath_, "网关 连接被拒绝"),
                                  5000);
        QVERIFY(!Press("Command8"));
        QCOMPARE(session_.Texts(), QStringList{QStringLiteral("发送失败!")});
    }

    // The gateway goes away while the port is open: a lost device, as a pulled adapter is.
    void gatewayGoesAway() {
        QVERIFY(Open(1));
        QVERIFY(PressAndWait("Command8"));
        sim_.Stop();
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusPort"), PortStatus(1, simPath_, "网关 连接已断开"), 5000);
        QVERIFY(!Press("Command8"));
        QCOMPARE(session_.Texts(), QStringList{QStringLiteral("发送失败!")});
    }
};

QTEST_MAIN(TestE2EGateway)
#include "test_e2e_gateway.moc"
