// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-search end to end: the real window, real timers and the QSerialPort layer against
// tk86-sim. COM1 names a missing device, COM2 a pseudo-terminal nobody answers on, COM3 the
// simulated module (through a link that each test points at its own run of the simulator).
#include "app/window/frmMain.h"
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "platform/messagebox.h"
#include "sim/simfixture.h"
#include "tests/support/controls.h"
#include "tests/support/session.h"

#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <fcntl.h>
#include <memory>
#include <termios.h>
#include <unistd.h>

namespace {

const QList<int> Rates = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};

QString Attempt(int port, int rate) {
    return QStringLiteral("COM-%1, 波特率 = %2").arg(port).arg(rate);
}

// Every line of a scan that finds the module on COM3 at rate, the received frame's line left out.
QStringList ExpectedLines(int foundRate, QString received) {
    QStringList out;
    auto timedOut = [&](int port, int rate) {
        out << QStringLiteral("开始检测: ") + Attempt(port, rate)
            << QStringLiteral("完成检测: ") + Attempt(port, rate) + QStringLiteral(", 通讯超时");
    };
    timedOut(1, 300);
    for (int rate : Rates)
        timedOut(2, rate);
    for (int rate : Rates) {
        if (rate == foundRate) break;
        timedOut(3, rate);
    }
    out << QStringLiteral("开始检测: ") + Attempt(3, foundRate) << QStringLiteral("收到: ") << received
        << QStringLiteral("完成检测: ") + Attempt(3, foundRate) + QStringLiteral(", 通讯正常")
        << QStringLiteral("检测完成!") << QString();
    return out;
}

} // namespace

class TestE2eAutoSearch : public QObject {
    Q_OBJECT
    tests::TestSession session_;
    QTemporaryDir dir_;
    int silentMaster_ = -1;
    QString simLink_;

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // A pseudo-terminal that never answers; raw, so that nothing written comes back as an echo.
        silentMaster_ = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(silentMaster_ >= 0);
        QVERIFY(::grantpt(silentMaster_) == 0 && ::unlockpt(silentMaster_) == 0);
        termios tio{};
        QVERIFY(::tcgetattr(silentMaster_, &tio) == 0);
        ::cfmakeraw(&tio);
        QVERIFY(::tcsetattr(silentMaster_, TCSANOW, &tio) == 0);
        const QString silent = QString::fromLocal8Bit(::ptsname(silentMaster_));
        simLink_ = dir_.filePath("sim");
        // The port map is built once per process, before the first window.
        qputenv("TK86_PORTS", (dir_.filePath("missing") + "," + silent + "," + simLink_).toLocal8Bit());
    }
    void cleanupTestCase() {
        if (silentMaster_ >= 0) ::close(silentMaster_);
    }

    void findsTheModule_data() {
        QTest::addColumn<int>("rate");
        QTest::newRow("module at 9600") << 9600;
        QTest::newRow("module at 115200") << 115200;
    }
    void findsTheModule() {
        QFETCH(int, rate);
        QFile::remove(simLink_);
        tk86::SimProcess sim;
        QVERIFY(sim.Start({"--baud", QString::number(rate), "--link", simLink_}));

        auto window = std::make_unique<frmMain>();
        auto* ports = window->findChild<QComboBox*>("ComboPort");
        auto* rates = window->findChild<QComboBox*>("Combt");
        auto* command1 = window->findChild<QPushButton*>("Command1");
        QVERIFY(ports && rates && command1);
        QCOMPARE(ports->findText("COM3"), ports->count() - 1);
        ports->setCurrentIndex(0);
        rates->setCurrentIndex(0);
        const int before = window->MonitorText().split("\r\n").size() - 1;

        command1->click();
        QVERIFY(!command1->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(command1->isEnabled(), 40000);

        const QStringList lines = window->MonitorText().split("\r\n").mid(before);
        const int recvAt = lines.indexOf(QStringLiteral("收到: "));
        QVERIFY2(recvAt >= 0, qPrintable(lines.join('\n')));
        const QString received = lines.value(recvAt + 1);
        QCOMPARE(lines, ExpectedLines(rate, received));
        // The module's answer to the broadcast read: a whole frame with a good trailer.
        QVERIFY(received.startsWith("    "));
        const auto bytes = tk86::GetByteArrForHexString(received.mid(4).toStdString(), " ");
        QVERIFY(bytes && bytes->size() >= 5);
        QVERIFY(tk86::CheckCRC(*bytes, static_cast<int>(bytes->size())));

        QCOMPARE(ports->currentText(), QStringLiteral("COM3"));
        QCOMPARE(rates->currentText(), QString::number(rate));
        QVERIFY(!tests::Find<tk86::cAutoComm>(window, "oAC"));
        window.reset();
        sim.Stop();
    }
};

QTEST_MAIN(TestE2eAutoSearch)
#include "test_e2e_autosearch.moc"
