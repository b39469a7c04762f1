// SPDX-License-Identifier: GPL-3.0-or-later
// The window with a gateway on 127.0.0.1, played here, on virtual time: 工具 -> 添加网络端口... adds
// and remembers one, the status bar tells the connection instead of the line settings, a read whose
// reply the network cuts in two is one reply, and a connection refused or ended is told there and is
// a lost device.
#include "app/window/frmMain.h"
#include "platform/clock.h"
#include "platform/textdialog.h"
#include "serial/cComm.h"
#include "serial/portmap.h"
#include "tests/support/controls.h"
#include "tests/support/manualclock.h"
#include "tests/support/session.h"

#include <QAction>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>

namespace {

const QByteArray Ch1Request("\x01\x03\x00\x28\x00\x01\x04\x02", 8);
const QByteArray Ch1Reply("\x01\x03\x02\x00\xFB\xF9\xC7", 7); // 25.1

} // namespace

class TestAppGateway : public QObject {
    Q_OBJECT

    std::unique_ptr<tests::TestSession> session_;
    tk86::ManualClock clock_;
    QTcpServer gateway_;
    QString gatewayPath_, refusingPath_;
    std::unique_ptr<frmMain> w_;
    std::unique_ptr<QTcpSocket> peer_;

    QString Status(const char* name) { return tests::Ctl<QLabel>(w_, name)->text(); }
    QAction* AddAction() { return tests::Ctl<QAction>(w_, "actionAddNetworkPort"); }
    QStringList Ports() {
        QStringList l;
        auto* box = tests::Ctl<QComboBox>(w_, "ComboPort");
        for (int i = 0; i < box->count(); ++i)
            l << box->itemText(i);
        return l;
    }
    void MakeWindow() {
        w_.reset();
        w_ = std::make_unique<frmMain>();
    }
    // Opens COMn at 9600 bit/s from the panel.
    void Open(int port) {
        auto* box = tests::Ctl<QComboBox>(w_, "ComboPort");
        box->setCurrentIndex(box->findText(QStringLiteral("COM%1").arg(port)));
        tests::Ctl<QComboBox>(w_, "Combt")->setCurrentIndex(5);
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
    }
    // Virtual time, a millisecond at a time, with the sockets' events between.
    void Step(int ms) {
        for (int i = 0; i < ms; ++i) {
            clock_.Advance(1);
            QCoreApplication::processEvents();
        }
    }
    void Accept() {
        QTRY_VERIFY(gateway_.hasPendingConnections());
        peer_.reset(gateway_.nextPendingConnection());
    }

private slots:
    void initTestCase() {
        tk86::SetClock(&clock_);
        QVERIFY(gateway_.listen(QHostAddress::LocalHost, 0));
        QTcpServer gone;
        QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
        gatewayPath_ = QStringLiteral("tcp://127.0.0.1:%1").arg(gateway_.serverPort());
        refusingPath_ = QStringLiteral("tcp://127.0.0.1:%1").arg(gone.serverPort());
        qputenv("TK86_PORTS", (gatewayPath_ + ',' + refusingPath_).toLatin1());
        tk86::PortMap::Refresh();
    }
    void cleanupTestCase() { tk86::SetClock(nullptr); }

    void init() {
        session_ = std::make_unique<tests::TestSession>();
        MakeWindow();
    }
    void cleanup() {
        tk86::SetTextHook({});
        w_.reset();
        peer_.reset();
        while (gateway_.hasPendingConnections())
            delete gateway_.nextPendingConnection();
        session_.reset();
    }

    void addedGatewayIsListedAndRemembered() {
        QCOMPARE(Ports(), (QStringList{"COM1", "COM2"}));
        QStringList asked;
        QString answer = QStringLiteral(" 192.168.1.10:4001 ");
        tk86::SetTextHook([&](const QString& title, const QString&) -> std::optional<QString> {
            asked << title;
            return answer;
        });
        AddAction()->trigger();
        QCOMPARE(asked, QStringList{QStringLiteral("添加网络端口")});
        QCOMPARE(Ports(), (QStringList{"COM1", "COM2", "COM3"}));
        QCOMPARE(tests::Ctl<QComboBox>(w_, "ComboPort")->currentText(), QStringLiteral("COM3"));
        QCOMPARE(tests::Ctl<QComboBox>(w_, "ComboPort")->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("tcp://192.168.1.10:4001"));
        QCOMPARE(tests::TestSession::Setting("NetworkPorts"), QStringLiteral("tcp://192.168.1.10:4001"));

        // Once only; one that the list has already is selected.
        answer = QStringLiteral("tcp://192.168.1.10:4001");
        AddAction()->trigger();
        answer = gatewayPath_;
        AddAction()->trigger();
        QCOMPARE(Ports(), (QStringList{"COM1", "COM2", "COM3"}));
        QCOMPARE(tests::Ctl<QComboBox>(w_, "ComboPort")->currentText(), QStringLiteral("COM1"));

        // A later start lists it again; nothing has connected anywhere.
        MakeWindow();
        QCOMPARE(Ports(), (QStringList{"COM1", "COM2", "COM3"}));
        QVERIFY(!gateway_.hasPendingConnections());
        QVERIFY(session_->messages.isEmpty());
    }

    void refusedEntries_data() {
        QTest::addColumn<QString>("typed"); // "<cancel>" for a cancelled dialog
        QTest::addColumn<QString>("message");
        QTest::newRow("cancelled") << "<cancel>"
                                   << "";
        QTest::newRow("no port") << "192.168.1.10"
                                 << "不是网关地址: 192.168.1.10\n请输入 主机:端口, 如 192.168.1.10:4001";
        QTest::newRow("port beyond 65535")
            << "gw:70000"
            << "不是网关地址: gw:70000\n请输入 主机:端口, 如 192.168.1.10:4001";
    }
    void refusedEntries() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        tk86::SetTextHook([&](const QString&, const QString&) -> std::optional<QString> {
            if (typed == "<cancel>") return std::nullopt;
            return typed;
        });
        AddAction()->trigger();
        QCOMPARE(Ports(), (QStringList{"COM1", "COM2"}));
        QCOMPARE(tests::TestSession::Setting("NetworkPorts"), QStringLiteral("<absent>"));
        QCOMPARE(session_->Texts(), message.isEmpty() ? QStringList() : QStringList{message});
    }

    // The connection, not the line, in the status bar; the list cannot be changed while it is open.
    void statusTellsTheConnection() {
        QCOMPARE(Status("statusPort"), QStringLiteral("未打开"));
        w_->show();
        const QSize size = w_->size();
        Open(1);
        QVERIFY(!AddAction()->isEnabled());
        QCOMPARE(Status("statusPort"), QStringLiteral("COM1 (%1) 网关 正在连接").arg(gatewayPath_));
        Accept();
        QTRY_COMPARE(Status("statusPort"), QStringLiteral("COM1 (%1) 网关 已打开").arg(gatewayPath_));
        QVERIFY(tests::Ctl<QLabel>(w_, "statusPort")->toolTip().contains(QStringLiteral("网关设定")));
        QCoreApplication::processEvents();
        QCOMPARE(w_->size(), size); // the longer text keeps the window's size
        tests::Ctl<QPushButton>(w_, "cmdClosePort")->click();
        QCOMPARE(Status("statusPort"), QStringLiteral("未打开"));
        QVERIFY(tests::Ctl<QLabel>(w_, "statusPort")->toolTip().isEmpty());
        QVERIFY(AddAction()->isEnabled());
    }

    // CH1's reply reaches the window in two pieces 30 ms apart: one reply, shown, nothing dropped.
    void replyCutInTwoIsOneReply() {
        Open(1);
        Accept();
        tests::Ctl<QLineEdit>(w_, "Slaveaddr")->setText("1");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        QTRY_COMPARE(peer_->bytesAvailable(), qint64(Ch1Request.size()));
        QCOMPARE(peer_->readAll(), Ch1Request);
        Step(20);
        peer_->write(Ch1Reply.left(3));
        peer_->flush();
        Step(30);
        peer_->write(Ch1Reply.mid(3));
        peer_->flush();
        Step(1000);
        QCOMPARE(tests::Ctl<QLineEdit>(w_, "CH1")->text(), QStringLiteral("25.1"));
        QCOMPARE(w_->MonitorText().count(QStringLiteral("接收: ")), 1);
        QVERIFY(!w_->MonitorText().contains(QStringLiteral("丢弃")));
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        QVERIFY(session_->messages.isEmpty());
    }

    // A connection that ends is a lost device: the status bar says so, and the next press cannot send.
    void endedConnectionIsALostDevice() {
        Open(1);
        Accept();
        QTRY_COMPARE(Status("statusPort"), QStringLiteral("COM1 (%1) 网关 已打开").arg(gatewayPath_));
        peer_->disconnectFromHost();
        QTRY_COMPARE(Status("statusPort"), QStringLiteral("COM1 (%1) 网关 连接已断开").arg(gatewayPath_));
        tests::Ctl<QLineEdit>(w_, "Slaveaddr")->setText("1");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        QCOMPARE(session_->Texts(), QStringList{QStringLiteral("发送失败!")});
        QCOMPARE(Status("statusOutcome"), QStringLiteral("发送失败"));
    }

    void refusedConnectionIsToldInTheStatusBar() {
        Open(2);
        QTRY_COMPARE(Status("statusPort"), QStringLiteral("COM2 (%1) 网关 连接被拒绝").arg(refusingPath_));
        QVERIFY(tests::Find<tk86::cComm>(w_, "oComm")->PortOpen() != 0); // open, and lost
    }
};

QTEST_MAIN(TestAppGateway)
#include "test_app_gateway.moc"
