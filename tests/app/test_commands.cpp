// SPDX-License-Identifier: GPL-3.0-or-later
// The command buttons in the window, on the recording serial layer and virtual time: the bytes on the
// wire, the monitor lines, the messages, and the replies landing in their fields.
#include "app/startup/language.h"
#include "app/window/frmMain.h"
#include "codec/hexframe.h"
#include "device/commands.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "tests/support/controls.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"
#include "tests/support/windowfixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>
#include <memory>

namespace {

constexpr int Port = 1;

tk86::ByteArray Bytes(const QString& hex) {
    if (hex.isEmpty()) return {};
    return tk86::GetByteArrForHexString(hex.toStdString(), " ").value();
}

QString Hex(const tk86::ByteArray& bytes) {
    return QString::fromStdString(tk86::GetHEXString(bytes));
}

// The trailer of a request, as hex text.
QString CrcOf(const QString& request) {
    const tk86::ByteArray frame = tk86::CompleteFrame(request.toStdString()).value();
    return Hex({frame.end() - 2, frame.end()});
}

} // namespace

class TestCommands : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    tk86::ManualClock* clock_ = nullptr;
    tk86::FakeSerialLib* lib_ = nullptr;
    frmMain* w_ = nullptr;

    QLineEdit* Edit(const QString& name) { return w_->findChild<QLineEdit*>(name); }
    QComboBox* Box(const QString& name) { return w_->findChild<QComboBox*>(name); }
    void Click(const QString& name) {
        auto* button = w_->findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }
    void Set(const QString& controls) { tests::Set(w_, controls); }
    QString Show(const QString& controls) { return tests::Show(w_, controls); }

    void OpenPort() {
        Box("ComboPort")->setCurrentIndex(0);
        Box("Combt")->setCurrentIndex(5); // 9600
        Click("cmdOpenPort");
        QVERIFY(tests::Find<tk86::cComm>(w_, "oComm")->PortOpen() != 0);
        lib_->ClearWritten(Port);
    }

    QString Monitor() const { return w_->MonitorText(); }
    int CountInMonitor(const QString& what) const { return Monitor().count(what); }

private slots:
    void init() {
        fx_ = std::make_unique<WindowFixture>();
        clock_ = &fx_->clock;
        lib_ = &fx_->lib;
        lib_->AddPort(Port);
        w_ = fx_->MakeWindow();
        QVERIFY(fx_->messages.isEmpty());
    }

    void cleanup() { fx_.reset(); }

    // The window's part of a press: the frame goes out, the monitor line is made from its bytes, the
    // reply awaited is recorded, and the fields are blanked (texts, list selections, the editable type
    // boxes) or left alone. Every row's frame is checked in tests/device.
    void request_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("after"); // controls as they stand after the press
        auto row = [](const char* tag, const char* button, const char* setup, const char* wire, int pending,
                      const char* after) {
            QTest::newRow(tag) << button << setup << wire << pending << after;
        };
        row("CH1", "Command8", "Slaveaddr=1;CH1=9", "01 03 00 28 00 01 04 02", 2, "CH1= ");
        row("all temperatures", "Command12", "Slaveaddr=1;CH1=1;CH2=2;CH3=3;CH4=4", "01 03 00 28 00 04 C4 01",
            6, "CH1= ;CH2= ;CH3= ;CH4= ");
        row("baud read in upper case", "Command7", "Slaveaddr=1;bt#3", "01 03 00 1F 00 01 B5 CC", 10, "bt#3");
        row("type CH3", "Command31", "Slaveaddr=1;IN_Type3#4", "01 03 00 DE 00 01 E4 30", 13, "IN_Type3#-1");
        row("all types", "Command28", "Slaveaddr=1;IN_Type1#1;IN_Type2#2;IN_Type3#3;IN_Type4#4",
            "01 03 00 DC 00 04 85 F3", 15, "IN_Type1#-1| ;IN_Type2#-1| ;IN_Type3#-1| ;IN_Type4#-1| ");
        row("offset -0.5", "Command3", "Slaveaddr=1;just1=-0.5", "01 06 01 F4 FF FB C9 B7", 0, "just1=-0.5");
        row("all types set", "Command25", "Slaveaddr=1;IN_Type1#0;IN_Type2#1;IN_Type3#2;IN_Type4#9",
            "01 10 00 DC 00 04 08 00 00 00 01 00 10 00 17 18 DF", 0, "IN_Type1#0|PT100");
        row("restart", "Command38", "Slaveaddr=1", "01 06 00 25 A5 5A 63 6A", 0, "");
    }
    void request() {
        QFETCH(QString, button);
        QFETCH(QString, setup);
        QFETCH(QString, wire);
        QFETCH(int, pending);
        QFETCH(QString, after);
        OpenPort();
        // A read first, so that every press must set the reply it awaits (a write's 0 included).
        Set("Slaveaddr=1");
        Click(pending == 8 ? "Command37" : "Command29");
        Set(setup);
        Click(button);
        QCOMPARE(lib_->Writes(Port).size(), std::size_t(2));
        QCOMPARE(Hex(lib_->Writes(Port).back()), wire);
        QVERIFY2(Monitor().endsWith(QStringLiteral("发送: \r\n") + wire + "\r\n"), qPrintable(Monitor()));
        QCOMPARE(tests::Pending(w_), pending);
        QCOMPARE(Show(after), after);
        QVERIFY(fx_->messages.isEmpty());
    }

    // The restart code comes from the settings ("Config"/"RestartCode"); what is not four hex digits
    // leaves the default.
    void restartCodeSetting_data() {
        QTest::addColumn<QString>("stored"); // "<absent>": no such key
        QTest::addColumn<QString>("wire");
        QTest::newRow("absent") << "<absent>"
                                << "01 06 00 25 A5 5A 63 6A";
        QTest::newRow("upper case") << "1234"
                                    << "01 06 00 25 12 34 " + CrcOf("01 06 00 25 12 34");
        QTest::newRow("lower case") << "beef"
                                    << "01 06 00 25 BE EF " + CrcOf("01 06 00 25 BE EF");
        QTest::newRow("too short") << "A55"
                                   << "01 06 00 25 A5 5A 63 6A";
        QTest::newRow("too long") << "A55A0"
                                  << "01 06 00 25 A5 5A 63 6A";
        QTest::newRow("not hex") << "XYZW"
                                 << "01 06 00 25 A5 5A 63 6A";
        QTest::newRow("a sign") << "+A55"
                                << "01 06 00 25 A5 5A 63 6A";
    }
    void restartCodeSetting() {
        QFETCH(QString, stored);
        QFETCH(QString, wire);
        const QString app = tk86::ExecutableBaseName(), section = QStringLiteral("Config");
        if (stored != "<absent>") tk86::SaveSetting(app, section, QStringLiteral("RestartCode"), stored);
        w_ = fx_->Restart(); // the setting is read at the load
        tk86::SaveSetting(app, section, QStringLiteral("RestartCode"),
                          QString()); // the next rows start afresh
        OpenPort();
        Set("Slaveaddr=1");
        Click("Command38");
        QCOMPARE(Hex(lib_->Writes(Port).back()), wire);
    }

    // Every button of the table is wired: one press, one frame.
    void everyButtonSends() {
        OpenPort();
        Set("Slaveaddr=1;IN_Type1#0;IN_Type2#0;IN_Type3#0;IN_Type4#0;bt#0;usart_stop#0;usart_PS#0");
        for (const tk86::CommandRow& row : tk86::CommandTable()) {
            Set("IN_Type1#0;IN_Type2#0;IN_Type3#0;IN_Type4#0;bt#0;usart_stop#0;usart_PS#0;"
                "just1=0;just2=0;just3=0;just4=0;fhGPRSaddr=1");
            const std::size_t before = lib_->Writes(Port).size();
            Click(QString::fromUtf8(row.name.data(), qsizetype(row.name.size())));
            QVERIFY2(lib_->Writes(Port).size() == before + 1, row.name.data());
        }
        QVERIFY(fx_->messages.isEmpty());
    }

    void portClosed() {
        Set("Slaveaddr=1;CH1=1;CH2=2;CH3=3;CH4=4");
        const QString monitor = Monitor();
        Click("Command12");
        QCOMPARE(Show("CH1=;CH2=;CH3=;CH4="), QString("CH1= ;CH2= ;CH3= ;CH4= "));
        QCOMPARE(tests::Pending(w_), 6);
        QCOMPARE(fx_->messages.size(), 1);
        QCOMPARE(fx_->messages[0].text, QStringLiteral("串口未打开!"));
        QCOMPARE(fx_->messages[0].icon, tk86::MsgIcon::Information);
        QCOMPARE(lib_->Count("sio_write"), 0);
        QCOMPARE(Monitor(), monitor);
    }

    // Refused presses: the message, and nothing else happens.
    void refused_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("setup");
        QTest::addColumn<bool>("selection"); // the selection check's message, else an information box
        QTest::addColumn<QString>("after");
        auto row = [](const char* tag, const char* button, const char* setup, bool selection,
                      const char* after) { QTest::newRow(tag) << button << setup << selection << after; };
        row("baud without selection", "Command6", "Slaveaddr=1;bt#-1", true, "bt#-1");
        row("stop bits without selection", "Command64", "Slaveaddr=1;usart_stop#-1", true, "usart_stop#-1");
        row("parity without selection", "Command60", "Slaveaddr=1;usart_PS#-1", true, "usart_PS#-1");
        row("type without selection", "Command41", "Slaveaddr=1;IN_Type2#-1", true, "IN_Type2#-1");
        row("one of four types missing", "Command25",
            "Slaveaddr=1;IN_Type1#0;IN_Type2#1;IN_Type3#-1;IN_Type4#2", true, "IN_Type1#0;IN_Type4#2");
        row("station 256", "Command8", "Slaveaddr=256;CH1=9", false, "CH1=9");
        row("station 300", "Command22", "Slaveaddr=300;just1=1;just4=4", false, "just1=1;just4=4");
        row("station text", "Command28", "Slaveaddr=x;IN_Type1#3", false, "IN_Type1#3");
        row("station comma", "Command38", "Slaveaddr=1,0", false, "");
        row("address 258", "Command21", "Slaveaddr=1;fhGPRSaddr=258", false, "fhGPRSaddr=258");
        row("address -1", "Command21", "Slaveaddr=1;fhGPRSaddr=-1", false, "fhGPRSaddr=-1");
        row("offset blank after a read", "Command3", "Slaveaddr=1;just1= ", false, "just1= ");
        row("offset exponent", "Command17", "Slaveaddr=1;just4=1e1", false, "just4=1e1");
        row("offset out of range", "Command13", "Slaveaddr=1;just2=5000", false, "just2=5000");
        row("fourth offset bad", "Command19", "Slaveaddr=1;just1=1;just2=2;just3=3;just4=abc", false,
            "just4=abc");
    }
    void refused() {
        QFETCH(QString, button);
        QFETCH(QString, setup);
        QFETCH(bool, selection);
        QFETCH(QString, after);
        OpenPort();
        Set("Slaveaddr=1");
        Click("Command8"); // the reply awaited, which a refused press leaves alone
        const std::size_t writes = lib_->Writes(Port).size();
        Set(setup);
        const QString monitor = Monitor();
        Click(button);
        QCOMPARE(fx_->messages.size(), 1);
        if (selection) {
            QCOMPARE(fx_->messages[0].text, QStringLiteral("请先选择\r\n"));
            QCOMPARE(fx_->messages[0].icon, tk86::MsgIcon::None);
        } else {
            QVERIFY(!fx_->messages[0].text.isEmpty());
            QCOMPARE(fx_->messages[0].icon, tk86::MsgIcon::Information);
        }
        QCOMPARE(tests::Pending(w_), 2);
        QCOMPARE(lib_->Writes(Port).size(), writes);
        QCOMPARE(Monitor(), monitor);
        QCOMPARE(Show(after), after);
    }

    // The adapter is gone: the frame is not logged as sent.
    void sendFails() {
        OpenPort();
        Set("Slaveaddr=1");
        lib_->FailWrites(Port);
        const QString monitor = Monitor();
        Click("Command8");
        QCOMPARE(fx_->messages.size(), 1);
        QCOMPARE(fx_->messages[0].text, QStringLiteral("发送失败!"));
        QCOMPARE(fx_->messages[0].icon, tk86::MsgIcon::Information);
        QCOMPARE(Monitor(), monitor);
    }

    // A reply handled 300 ms after the last OnComm, once.
    void replyTimer() {
        OpenPort();
        Set("Slaveaddr=1");
        Click("Command8");
        QSignalSpy onComm(tests::Find<tk86::cComm>(w_, "oComm"), &tk86::cComm::OnComm);
        lib_->ArriveAt(10, Port, Bytes("01 03 02 00 FD 79 C5"));
        QVERIFY(clock_->AdvanceUntil([&] { return onComm.count() == 1; }, 1000));
        clock_->Advance(200);
        QCOMPARE(Edit("CH1")->text(), QString(" "));
        emit tests::Find<tk86::cComm>(w_, "oComm")->OnComm(); // a second reception 200 ms after the first
        clock_->Advance(299);
        QCOMPARE(Edit("CH1")->text(), QString(" "));
        QVERIFY(tests::Ctl<tk86::Timer>(w_, "Timer1")->Enabled());
        clock_->Advance(1);
        QCOMPARE(Edit("CH1")->text(), QString("25.3"));
        QVERIFY(!tests::Ctl<tk86::Timer>(w_, "Timer1")->Enabled());
        QCOMPARE(tests::Ctl<tk86::Timer>(w_, "Timer1")->Interval(), 300);
        clock_->Advance(1000);
        QCOMPARE(CountInMonitor(QStringLiteral("接收: ")), 1);
        QVERIFY(Monitor().endsWith(QStringLiteral("接收: \r\n01 03 02 00 FD 79 C5\r\n")));
    }

    // The internal temperature read, then CH1's read pressed while the first reply is held, its timer
    // runs, or it is still on the way: each reply lands in its own request's fields, and bytes that no
    // request awaits any more are dropped, visibly.
    void replyStaysWithItsRequest_data() {
        QTest::addColumn<int>("pressAt");      // CH1's press, ms after the first
        QTest::addColumn<int>("firstReplyAt"); // the internal temperature's reply
        QTest::addColumn<QString>("deviceTemp");
        QTest::addColumn<int>("dropped"); // entries "丢弃: "
        QTest::newRow("after the first reply was shown") << 800 << 10 << "25" << 0;
        QTest::newRow("while the reply is held") << 100 << 10 << "25" << 0;
        QTest::newRow("while the reply timer runs, 400 ms") << 400 << 10 << "25" << 0;
        QTest::newRow("while the reply timer runs, 460 ms") << 460 << 10 << "25" << 0;
        QTest::newRow("while the reply timer runs, 560 ms") << 560 << 300 << "25" << 0;
        QTest::newRow("a late reply merges with the next") << 400 << 405 << " " << 1;
    }
    void replyStaysWithItsRequest() {
        QFETCH(int, pressAt);
        QFETCH(int, firstReplyAt);
        QFETCH(QString, deviceTemp);
        QFETCH(int, dropped);
        const QString internal = QStringLiteral("01 03 02 00 FA 38 07"); // 25
        const QString ch1 = QStringLiteral("01 03 02 00 FD 79 C5");      // 25.3
        OpenPort();
        Set("Slaveaddr=1;CH1=7;device_Temp=7");
        Click("Command37");
        lib_->ArriveAt(std::uint64_t(firstReplyAt), Port, Bytes(internal));
        clock_->Advance(pressAt);
        Click("Command8");
        lib_->ArriveAt(20, Port, Bytes(ch1));
        clock_->Advance(2000);
        QCOMPARE(Edit("device_Temp")->text(), deviceTemp);
        QCOMPARE(Edit("CH1")->text(), QStringLiteral("25.3"));
        QCOMPARE(CountInMonitor(QStringLiteral("丢弃: ")), dropped);
        // Every frame is in the monitor once, as received or as dropped.
        QCOMPARE(CountInMonitor(internal), 1);
        QVERIFY(Monitor().endsWith(QStringLiteral("接收: \r\n") + ch1 + "\r\n"));
        if (dropped) QVERIFY(Monitor().contains(QStringLiteral("丢弃: \r\n") + internal + "\r\n"));
    }

    // A reply that arrived for a request before the port was closed is not shown for one sent later.
    void noReplyAcrossAClose() {
        OpenPort();
        Set("Slaveaddr=1;CH1=7");
        Click("Command37");
        Click("cmdClosePort");
        OpenPort();
        lib_->Arrive(Port, Bytes("01 03 02 00 FA 38 07"));
        clock_->Advance(1000);
        QCOMPARE(Edit("device_Temp")->text(), QStringLiteral(" "));
        QCOMPARE(CountInMonitor(QStringLiteral("接收: ")), 1); // logged, shown nowhere
    }

    // A module answering the press: the window applies the decoding to texts, lists (bt through its
    // guard) and the editable type boxes, and logs what it received. Decoding itself is checked in
    // tests/device.
    void replies_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("after");
        QTest::addColumn<bool>("logged");
        auto row = [](const char* tag, const char* setup, const char* button, const char* reply,
                      const char* after, bool logged) {
            QTest::newRow(tag) << setup << button << reply << QString::fromUtf8(after) << logged;
        };
        const char* s1 = "Slaveaddr=1";
        const char* four = "01 03 08 00 FD F8 00 00 64 FF 9C AC E6";
        row("CH1", s1, "Command8", "01 03 02 00 FD 79 C5", "CH1=25.3", true);
        row("all temperatures", s1, "Command12", four, "CH1=25.3;CH2=错误;CH3=10;CH4=-10", true);
        row("baud 43000 shows 9600", "Slaveaddr=1;bt#2", "Command7", "01 03 02 00 08 B9 82", "bt#5|9600",
            true);
        row("baud beyond the list keeps the earlier one", "Slaveaddr=1;bt#2", "Command7",
            "01 03 02 00 0C B8 41", "bt#2", true);
        row("parity", "Slaveaddr=1", "Command55", "01 03 02 00 02 39 85", "usart_PS#2|EVEN", true);
        row("unknown type codes stay blank", "Slaveaddr=1;IN_Type2#4;IN_Type4#4", "Command28",
            "01 03 08 00 10 00 05 00 17 00 63 B8 3B", "IN_Type1#2|K;IN_Type2#-1| ;IN_Type3#9|N;IN_Type4#-1| ",
            true);
        row("too short for four", s1, "Command12", "01 03 02 00 FD 79 C5", "CH1= ;CH2= ;CH3= ;CH4= ", true);
        row("frame and two zero bytes", s1, "Command12", "01 03 08 00 FD F8 00 00 64 FF 9C AC E6 00 00",
            "CH1= ;CH2= ;CH3= ;CH4= ", true);
        row("exception", s1, "Command8", "01 83 02 C0 F1", "CH1= ", true);
        row("write echo", "Slaveaddr=1;bt#5;CH1=3", "Command6", "01 06 00 1F 00 05 78 0F", "bt#5;CH1=3",
            true);
        row("bad trailer", s1, "Command8", "01 03 02 00 FD 79 C6", "CH1= ", false);
    }
    void replies() {
        QFETCH(QString, setup);
        QFETCH(QString, button);
        QFETCH(QString, reply);
        QFETCH(QString, after);
        QFETCH(bool, logged);
        OpenPort();
        Set(setup);
        const tk86::ByteArray answer = Bytes(reply);
        lib_->SetResponder(Port, [answer](const tk86::ByteArray&, int) {
            return std::optional<tk86::FakeSerialLib::Reply>(tk86::FakeSerialLib::Reply{answer, 20, {}});
        });
        Click(button);
        clock_->Advance(1000);
        QCOMPARE(Show(after), after);
        QCOMPARE(Monitor().endsWith(QStringLiteral("接收: \r\n") + reply + "\r\n"), logged);
        QCOMPARE(CountInMonitor(QStringLiteral("接收: ")), logged ? 1 : 0);
        QVERIFY(fx_->messages.isEmpty());
    }

    // A reply refused for its trailer is shown in the monitor with its bytes, in the window's
    // language; bytes settled as a new request goes out stay "丢弃: ".
    void badTrailerLogged_data() {
        QTest::addColumn<bool>("english");
        QTest::addColumn<bool>("pressAgain");
        QTest::addColumn<QString>("entry");
        QTest::newRow("Chinese") << false << false << "校验错误: ";
        QTest::newRow("English") << true << false << "CRC error: ";
        QTest::newRow("settled by the next press") << false << true << "丢弃: ";
    }
    void badTrailerLogged() {
        QFETCH(bool, english);
        QFETCH(bool, pressAgain);
        QFETCH(QString, entry);
        if (english) tk86::UseLanguage(tk86::Language::English);
        OpenPort();
        Set("Slaveaddr=1");
        const QString bad = QStringLiteral("01 03 02 00 FD 79 C6");
        Click("Command8");
        lib_->Arrive(Port, Bytes(bad));
        clock_->Advance(pressAgain ? 200 : 1000);
        if (pressAgain) Click("Command9");
        tk86::UseLanguage(tk86::Language::Chinese);
        QVERIFY2(Monitor().contains(entry + QStringLiteral("\r\n") + bad + QStringLiteral("\r\n")),
                 qPrintable(Monitor()));
        QCOMPARE(CountInMonitor(QStringLiteral("接收: ")), 0);
        QCOMPARE(Edit("CH1")->text(), QStringLiteral(" "));
    }

    // A type the module reported with an unknown code is not written back by "设置所有".
    void unknownTypeAsksForSelection() {
        OpenPort();
        Set("Slaveaddr=1");
        lib_->SetResponder(Port, [](const tk86::ByteArray&, int) {
            return std::optional<tk86::FakeSerialLib::Reply>(
                tk86::FakeSerialLib::Reply{Bytes("01 03 08 00 10 00 05 00 17 00 63 B8 3B"), 20, {}});
        });
        Click("Command28");
        clock_->Advance(1000);
        lib_->ClearWritten(Port);
        Click("Command25");
        QCOMPARE(fx_->messages.size(), 1);
        QCOMPARE(fx_->messages[0].text, QStringLiteral("请先选择\r\n"));
        QVERIFY(lib_->Writes(Port).empty());
    }

    // A reply decoded by the code of the press before it arrived, as long as nothing else was pressed.
    void laterReplyDecodedAgain() {
        OpenPort();
        Set("Slaveaddr=1");
        Click("Command8");
        lib_->Arrive(Port, Bytes("01 03 02 00 FD 79 C5"));
        clock_->Advance(1000);
        QCOMPARE(Edit("CH1")->text(), QString("25.3"));
        lib_->Arrive(Port, Bytes("01 03 02 00 64 B9 AF"));
        clock_->Advance(1000);
        QCOMPARE(Edit("CH1")->text(), QString("10"));
        QCOMPARE(tests::Pending(w_), 2);
    }
};

QTEST_MAIN(TestCommands)
#include "test_commands.moc"
