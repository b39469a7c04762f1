// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar as the user reads it, on the fake line and virtual time: a value the window's list
// lacks named by its code, the port's line as it was opened, a request that awaits its reply, bytes
// no request awaited counted apart, a long device path shortened in its middle, and a port another
// program holds.
#include "app/startup/language.h"
#include "app/window/elidedlabel.h"
#include "codec/hexframe.h"
#include "serial/portmap.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QtTest>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdlib.h>
#include <unistd.h>

namespace {

constexpr int Port = 1;

tk86::ByteArray Bytes(const QString& hex) {
    return tk86::GetByteArrForHexString(hex.toStdString(), " ").value();
}

void UsePorts(const QString& paths) {
    qputenv("TK86_PORTS", paths.toLocal8Bit());
    tk86::PortMap::Refresh();
}

void Switch(QWidget* window, const char* action) {
    window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
}

} // namespace

class TestStatusBar : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;

    QString Status(const char* name) { return tests::Ctl<QLabel>(w_, name)->text(); }
    tk86::ElidedLabel* Part(const char* name) { return tests::Ctl<tk86::ElidedLabel>(w_, name); }
    void Open(const QString& line = QStringLiteral("StopBit#0;Parity#0")) {
        tests::Set(w_, QStringLiteral("ComboPort#0;Combt#5;") + line);
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
    }
    // Answers every request with `reply` after 20 ms.
    void Answer(const QString& reply) {
        const tk86::ByteArray bytes = Bytes(reply);
        fx_->lib.SetResponder(Port, [bytes](const tk86::ByteArray&, int) {
            return std::optional<tk86::FakeSerialLib::Reply>(tk86::FakeSerialLib::Reply{bytes, 20, {}});
        });
    }
    void Start() {
        fx_.reset(); // a session ends before the next begins
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        w_ = fx_->MakeWindow();
    }

private slots:
    void init() {
        UsePorts(QStringLiteral("/dev/fake-a"));
        Start();
    }
    void cleanup() {
        fx_.reset();
        tk86::UseLanguage(tk86::Language::Chinese);
    }

    // A code the list lacks leaves the list as it is and is named: never "应答正常" over a blank.
    void unlistedValues_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("outcome");
        QTest::newRow("sensor type 05") << ""
                                        << "Command27"
                                        << "01 03 02 00 05 78 47"
                                        << "IN_Type1#-1"
                                        << "未知传感器类型代码 05";
        QTest::newRow("four types, two unknown") << ""
                                                 << "Command28"
                                                 << "01 03 08 00 10 00 05 00 17 00 63 B8 3B"
                                                 << "IN_Type1#2;IN_Type2#-1;IN_Type3#9;IN_Type4#-1"
                                                 << "未知传感器类型代码 05, 63";
        QTest::newRow("baud index 0C") << "bt#2"
                                       << "Command7"
                                       << "01 03 02 00 0C B8 41"
                                       << "bt#2"
                                       << "未知波特率代码 0C";
        QTest::newRow("stop-bit index 03") << ""
                                           << "Command65"
                                           << "01 03 02 00 03 F8 45"
                                           << "usart_stop#-1"
                                           << "未知停止位代码 03";
        QTest::newRow("parity index 03") << ""
                                         << "Command55"
                                         << "01 03 02 00 03 F8 45"
                                         << "usart_PS#-1"
                                         << "未知校验代码 03";
        QTest::newRow("a known code") << ""
                                      << "Command27"
                                      << "01 03 02 00 10 B9 88"
                                      << "IN_Type1#2"
                                      << "应答正常";
    }
    void unlistedValues() {
        QFETCH(QString, setup);
        QFETCH(QString, button);
        QFETCH(QString, reply);
        QFETCH(QString, shown);
        QFETCH(QString, outcome);
        Open();
        tests::Set(w_, QStringLiteral("Slaveaddr=1") + (setup.isEmpty() ? QString() : ";" + setup));
        Answer(reply);
        tests::Ctl<QPushButton>(w_, qPrintable(button))->click();
        fx_->clock.Advance(1000);
        QCOMPARE(tests::Show(w_, shown), shown);
        QCOMPARE(Status("statusOutcome"), outcome);
        // An answer all the same: received, not refused.
        QCOMPARE(Status("statusCounters"), QStringLiteral("发送 1  接收 1  错误 0"));
    }

    // The port part tells the line as it was opened; choices made in the panel since wait for the
    // next open, in either language.
    void lineAsOpened() {
        Open();
        QCOMPARE(Status("statusPort"), QStringLiteral("COM1 (/dev/fake-a) 9600 8-N-1 已打开"));
        tests::Set(w_, "StopBit#1;Parity#2");
        Switch(w_, "actionLanguageEnglish");
        QVERIFY2(Status("statusPort").startsWith(QStringLiteral("COM1 (/dev/fake-a) 9600 8-N-1 ")),
                 qPrintable(Status("statusPort")));
        Switch(w_, "actionLanguageChinese");
        QCOMPARE(Status("statusPort"), QStringLiteral("COM1 (/dev/fake-a) 9600 8-N-1 已打开"));
        tests::Ctl<QPushButton>(w_, "cmdClosePort")->click();
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
        QCOMPARE(Status("statusPort"), QStringLiteral("COM1 (/dev/fake-a) 9600 8-E-2 已打开"));
    }

    // A request that awaits its reply says so, not what the one before came to.
    void waitingForTheReply() {
        Open();
        tests::Set(w_, "Slaveaddr=1");
        Answer("01 03 02 00 FD 79 C5");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        fx_->clock.Advance(1000);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        fx_->lib.SetResponder(Port, {});
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        QCOMPARE(Status("statusOutcome"), QStringLiteral("等待应答..."));
        Switch(w_, "actionLanguageEnglish");
        QCOMPARE(Status("statusOutcome"), QStringLiteral("Awaiting reply..."));
        Switch(w_, "actionLanguageChinese");
        fx_->clock.Advance(2000);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("无应答"));
    }

    // Bytes while no request awaits a reply are neither a reply nor an error, and no CRC error of a
    // request nobody made: counted apart, logged as dropped when they form no frame.
    void bytesNobodyAskedFor_data() {
        QTest::addColumn<QString>("bytes");
        QTest::addColumn<QString>("entry");
        QTest::newRow("noise") << "01 03 02 00 FD 79 C6"
                               << "丢弃: ";
        QTest::newRow("a frame") << "01 03 02 00 FD 79 C5"
                                 << "接收: ";
    }
    void bytesNobodyAskedFor() {
        QFETCH(QString, bytes);
        QFETCH(QString, entry);
        Open();
        const QString before = Status("statusOutcome");
        fx_->lib.Arrive(Port, Bytes(bytes));
        fx_->clock.Advance(1000);
        QCOMPARE(Status("statusCounters"), QStringLiteral("发送 0  接收 0  错误 0  未请求 1"));
        QCOMPARE(Status("statusOutcome"), before);
        QVERIFY2(w_->MonitorText().endsWith(entry + QStringLiteral("\r\n") + bytes + QStringLiteral("\r\n")),
                 qPrintable(w_->MonitorText()));
        tests::Ctl<QPushButton>(w_, "Command23")->click(); // CLR
        QCOMPARE(Status("statusCounters"), QStringLiteral("发送 0  接收 0  错误 0"));
    }

    // A long device path gives way first, in its middle: the port, the rate, the line and the state
    // stay, the whole text is the part's tooltip, and the window keeps its size.
    void longPathShortened() {
        const QString path =
            QStringLiteral("/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A1B2C3D4-if00-port0-with-a-long-name");
        UsePorts(path);
        Start();
        w_->show();
        QVERIFY(QTest::qWaitForWindowExposed(w_));
        const QSize size = w_->size();
        Open();
        const QString whole = QStringLiteral("COM1 (%1) 9600 8-N-1 已打开").arg(path);
        QCOMPARE(Status("statusPort"), whole);
        const QString shown = Part("statusPort")->ShownText();
        QVERIFY2(shown != whole && shown.startsWith(QStringLiteral("COM1 (/dev/")) &&
                     shown.endsWith(QStringLiteral(") 9600 8-N-1 已打开")) && shown.contains(QChar(0x2026)),
                 qPrintable(shown));
        QVERIFY(QFontMetrics(Part("statusPort")->font()).horizontalAdvance(shown) <=
                Part("statusPort")->contentsRect().width());
        QCOMPARE(Part("statusPort")->toolTip(), whole);
        QCOMPARE(w_->size(), size);
        // A short text shows whole, without a tooltip.
        tests::Ctl<QPushButton>(w_, "cmdClosePort")->click();
        QCOMPARE(Part("statusPort")->ShownText(), QStringLiteral("未打开"));
        QCOMPARE(Part("statusPort")->toolTip(), QString());
    }

    // The only port held by another program (a first instance): the start-up box as always, and the
    // port part says who holds it, in either language.
    void portHeld() {
        // A real device that this process holds open: a lock in the shared /tmp counts only then.
        const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
        QVERIFY(master >= 0 && ::grantpt(master) == 0 && ::unlockpt(master) == 0);
        const QString device = QString::fromLocal8Bit(::ptsname(master));
        const int slave = ::open(::ptsname(master), O_RDWR | O_NOCTTY | O_NONBLOCK);
        QVERIFY(slave >= 0);
        const QString lock = QDir::temp().filePath(
            QStringLiteral("LCK..") +
            device.mid(int(std::strlen("/dev/"))).replace(QLatin1Char('/'), QLatin1Char('_')));
        QFile file(lock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QStringLiteral("%1\n").arg(::getpid(), 10).toLatin1());
        file.close();
        UsePorts(device);
        fx_.reset();
        fx_ = std::make_unique<WindowFixture>(); // no port opens
        w_ = fx_->MakeWindow();
        QFile::remove(lock);
        ::close(slave);
        ::close(master);
        QCOMPARE(fx_->Texts(), QStringList{QStringLiteral("未发现串口!")});
        const QString program = QStringLiteral("test_statusbar");
        QCOMPARE(Status("statusPort"),
                 QStringLiteral("COM1 (%1) 已被 %2 (pid %3) 占用").arg(device, program).arg(::getpid()));
        Switch(w_, "actionLanguageEnglish");
        QCOMPARE(Status("statusPort"),
                 QStringLiteral("COM1 (%1) busy: held by %2 (pid %3)").arg(device, program).arg(::getpid()));
    }
};

QTEST_MAIN(TestStatusBar)
#include "test_statusbar.moc"
