// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar and the status bar around the fixed client area, on the fake line and virtual time:
// the saved log, the port list rebuilt, the auto-search from the menu, time stamps, the remembered
// line settings, and what the status bar says each request came to.
#include "codec/hexframe.h"
#include "platform/filedialog.h"
#include "serial/portmap.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <csignal>
#include <memory>
#include <sys/resource.h>

namespace {

constexpr int Port = 1;

// The result of the parse is unwrapped at once, so the text has to be well-formed hex with one
// space between bytes, as in "01 03 02".
tk86::ByteArray Bytes(const QString& hex) {
    return tk86::GetByteArrForHexString(hex.toStdString(), " ").value();
}

} // namespace

// Each test gets a fresh fixture and window from init() and loses both in cleanup(), so window
// state does not carry over. The port map and the TK86_PORTS variable belong to the process, and a
// test that changes them has to put them back.
class TestMenus : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    // Borrowed from fx_, which has to outlive it. It must be assigned anew after each Restart() or
    // new fixture, or the helpers below would look up controls in a window that is gone.
    frmMain* w_ = nullptr;
    QTemporaryDir files_;

    QAction* Action(const char* name) { return tests::Ctl<QAction>(w_, name); }
    QString Status(const char* name) { return tests::Ctl<QLabel>(w_, name)->text(); }
    // The two arguments are list positions, not values. Combt#5 is the 9600 entry, and stop index
    // 1 with parity index 1 shows as "8-O-2" in portStatus().
    void Open(int stopIndex = 0, int parityIndex = 0) {
        tests::Set(
            w_, QStringLiteral("ComboPort#0;Combt#5;StopBit#%1;Parity#%2").arg(stopIndex).arg(parityIndex));
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
    }
    // Answers every request with `reply` after 20 ms.
    void Answer(const QString& reply) {
        // Parsed once and captured by value, because the responder runs later, when the caller's
        // string may be gone.
        const tk86::ByteArray bytes = Bytes(reply);
        fx_->lib.SetResponder(Port, [bytes](const tk86::ByteArray&, int) {
            return std::optional<tk86::FakeSerialLib::Reply>(tk86::FakeSerialLib::Reply{bytes, 20, {}});
        });
    }

private slots:
    void initTestCase() {
        QVERIFY(files_.isValid());
        // The variable has to be set before Refresh(), which builds the map from it: COM1 becomes
        // /dev/fake-a and COM2 /dev/fake-b. This happens before the first init(), so the first
        // window already finds them.
        qputenv("TK86_PORTS", "/dev/fake-a,/dev/fake-b");
        tk86::PortMap::Refresh();
    }

    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPorts({1, 2});
        w_ = fx_->MakeWindow();
    }
    void cleanup() {
        // The hooks set by the tests capture local variables by reference, so none may stay
        // installed once its test has returned.
        tk86::SetSaveFileHook({});
        fx_.reset();
    }

    void saveLog() {
        Open();
        tests::Set(w_, "Slaveaddr=1");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        const QString path = files_.filePath("log.txt");
        // The hook answers in place of the file dialog, and the path it returns is where the log
        // goes.
        tk86::SetSaveFileHook([&](const QString&, const QString&) { return path; });
        Action("actionSaveLog")->trigger();
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        // Compared as raw bytes: the file is UTF-8 and keeps the monitor's \r\n line ends.
        QCOMPARE(saved.readAll(), w_->MonitorText().toUtf8());
        QVERIFY(w_->MonitorText().contains(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02\r\n")));
        QVERIFY(fx_->messages.isEmpty());
        QCOMPARE(Action("actionSaveLog")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
    }

    // A save that cannot be written is told, with the reason, and leaves the earlier file whole.
    void failedSaveKeepsTheEarlierFile() {
        // A directory of its own, so that the listing at the end shows just what this save left
        // behind.
        QTemporaryDir dir;
        const QString path = dir.filePath("earlier.txt");
        {
            QFile earlier(path);
            QVERIFY(earlier.open(QIODevice::WriteOnly));
            earlier.write("earlier log\r\n");
        }
        // Each entry comes to 35 bytes in UTF-8 with its line ends, so 200 of them make 7000, far
        // over the limit of 1024 set below.
        for (int i = 0; i < 200; ++i) // a log longer than the files this process may write
            w_->AddMonitorLine(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
        tk86::SetSaveFileHook([&](const QString&, const QString&) { return path; });
        rlimit old{};
        QCOMPARE(getrlimit(RLIMIT_FSIZE, &old), 0);
        rlimit small = old;
        // Only the soft limit is lowered. The hard one stays, so the process may raise the soft
        // limit again without privileges.
        small.rlim_cur = 1024;
        // By default SIGXFSZ ends the process. Ignored, it lets the write fail with an error that
        // the window can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        Action("actionSaveLog")->trigger();
        // Limit and handler go back before the checks, since a failing check returns at once and
        // would leave the later tests under the small limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        QCOMPARE(fx_->messages.size(), qsizetype(1));
        QVERIFY2(fx_->messages[0].text.startsWith(QStringLiteral("保存失败: ")),
                 qPrintable(fx_->messages[0].text));
        // Longer than the bare prefix, so a reason follows it.
        QVERIFY(fx_->messages[0].text.size() > QStringLiteral("保存失败: ").size());
        QFile earlier(path);
        QVERIFY(earlier.open(QIODevice::ReadOnly));
        QCOMPARE(earlier.readAll(), QByteArray("earlier log\r\n"));
        // No temporary or partly written file may remain beside the earlier one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"earlier.txt"});
    }

    void cancelledSaveWritesNothing() {
        // An empty path is how the hook says that the user cancelled.
        tk86::SetSaveFileHook([](const QString&, const QString&) { return QString(); });
        Action("actionSaveLog")->trigger();
        QVERIFY(fx_->messages.isEmpty());
    }

    // An adapter plugged in after the start appears, and the selection stays on its device.
    void refreshPorts() {
        QComboBox* list = tests::Ctl<QComboBox>(w_, "ComboPort");
        QCOMPARE(Entries(list), (QStringList{"COM1", "COM2"}));
        list->setCurrentIndex(1); // /dev/fake-b
        // The new device goes in front, so the numbers shift: /dev/fake-b moves from COM2 to COM3.
        // A selection kept by position or by name would now be on /dev/fake-a.
        qputenv("TK86_PORTS", "/dev/fake-new,/dev/fake-a,/dev/fake-b");
        fx_->lib.AddPort(3);
        Action("actionRefreshPorts")->trigger();
        QCOMPARE(Entries(list), (QStringList{"COM1", "COM2", "COM3"}));
        QCOMPARE(list->currentText(), QStringLiteral("COM3"));
        QVERIFY(list->itemData(2, Qt::ToolTipRole).toString().contains("/dev/fake-b"));
        // Not while a port is open.
        Open();
        QVERIFY(!Action("actionRefreshPorts")->isEnabled());
        // Later tests expect the two devices of initTestCase(), and init() does not set them
        // again.
        qputenv("TK86_PORTS", "/dev/fake-a,/dev/fake-b");
        tk86::PortMap::Refresh();
    }

    // The menu's auto-search is the hidden button's: the same lines in the monitor.
    void autoSearchFromTheMenu() {
        const QString byButton = SearchRun(false);
        // SearchRun() returns its failures as text too, so without this check two runs that failed
        // alike would compare equal.
        QVERIFY(byButton.contains(QStringLiteral("检测完成!")));
        QCOMPARE(SearchRun(true), byButton);
    }

    void timestamps() {
        QAction* stamps = Action("actionTimestamps");
        QVERIFY(stamps->isCheckable());
        QVERIFY(!stamps->isChecked());
        w_->AddMonitorLine(QStringLiteral("plain"));
        // The line break before "plain" shows that nothing, not even a stamp, stands ahead of it.
        QVERIFY(w_->MonitorText().endsWith(QStringLiteral("\r\nplain\r\n")));
        stamps->setChecked(true);
        w_->AddMonitorLine(QStringLiteral("发送: "));
        static const QRegularExpression stamped(
            QStringLiteral("\\r\\n\\d\\d:\\d\\d:\\d\\d\\.\\d\\d\\d 发送: \\r\\n$"));
        QVERIFY2(stamped.match(w_->MonitorText()).hasMatch(), qPrintable(w_->MonitorText()));
        QCOMPARE(WindowFixture::Setting("MonitorTimestamps"), QStringLiteral("1"));
        w_ = fx_->Restart();
        QVERIFY(Action("actionTimestamps")->isChecked());
    }

    void lineSettingsRemembered_data() {
        QTest::addColumn<QString>("stop");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<int>("stopShown");
        QTest::addColumn<int>("parityShown");
        QTest::newRow("as saved") << "1"
                                  << "2" << 1 << 2;
        // Positions past the end of a list fall back to the first entry, 0.
        QTest::newRow("beyond the lists") << "2"
                                          << "3" << 0 << 0;
        // "x" is no number at all, while "-1" is one, but below the range. Taken as it is, -1
        // would leave the combo box with no selection.
        QTest::newRow("not numbers") << "x"
                                     << "-1" << 0 << 0;
    }
    void lineSettingsRemembered() {
        QFETCH(QString, stop);
        QFETCH(QString, parity);
        QFETCH(int, stopShown);
        QFETCH(int, parityShown);
        // Opening the port is what stores both positions. They are then overwritten with the row's
        // values before the restart reads them.
        Open(1, 2);
        QCOMPARE(WindowFixture::Setting("StopBit"), QStringLiteral("1"));
        QCOMPARE(WindowFixture::Setting("Parity"), QStringLiteral("2"));
        WindowFixture::Store("StopBit", stop);
        WindowFixture::Store("Parity", parity);
        w_ = fx_->Restart();
        QCOMPARE(tests::Ctl<QComboBox>(w_, "StopBit")->currentIndex(), stopShown);
        QCOMPARE(tests::Ctl<QComboBox>(w_, "Parity")->currentIndex(), parityShown);
    }

    void portStatus() {
        QCOMPARE(Status("statusPort"), QStringLiteral("未打开"));
        Open(1, 1);
        QCOMPARE(Status("statusPort"), QStringLiteral("COM1 (/dev/fake-a) 9600 8-O-2 已打开"));
        tests::Ctl<QPushButton>(w_, "cmdClosePort")->click();
        QCOMPARE(Status("statusPort"), QStringLiteral("未打开"));
    }

    // What each request came to, and the counters; the window's boxes stay silent on a failed read.
    void outcomes_data() {
        QTest::addColumn<QString>("reply"); // empty: none
        QTest::addColumn<QString>("outcome");
        QTest::addColumn<QString>("counters");
        // The value bytes 00 FD are 253, shown in tenths as 25.3.
        QTest::newRow("answered") << "01 03 02 00 FD 79 C5"
                                  << "应答正常"
                                  << "发送 1  接收 1  错误 0";
        // Silence counts neither as received nor as an error.
        QTest::newRow("no reply") << ""
                                  << "无应答"
                                  << "发送 1  接收 0  错误 0";
        // The good reply with its last byte changed from C5 to C6. It still counts as received.
        QTest::newRow("bad CRC") << "01 03 02 00 FD 79 C6"
                                 << "CRC 校验错误"
                                 << "发送 1  接收 1  错误 1";
        // 83 is function 03 with the high bit set, the Modbus mark of an exception, and 02 is its
        // code.
        QTest::newRow("exception") << "01 83 02 C0 F1"
                                   << "异常应答 02: 非法数据地址"
                                   << "发送 1  接收 1  错误 1";
        // The CRC is computed to match, so only the station number is wrong.
        QTest::newRow("another station") << "07 03 02 00 FD " + CrcOf("07 03 02 00 FD") << "应答来自站 7"
                                         << "发送 1  接收 1  错误 1";
        // Intact but with four data bytes, where the request for one register calls for two.
        QTest::newRow("wrong length")
            << "01 03 04 00 FD 00 FD " + CrcOf("01 03 04 00 FD 00 FD") << "应答长度不符"
            << "发送 1  接收 1  错误 1";
    }
    void outcomes() {
        QFETCH(QString, reply);
        QFETCH(QString, outcome);
        QFETCH(QString, counters);
        Open();
        tests::Set(w_, "Slaveaddr=1");
        if (!reply.isEmpty()) Answer(reply);
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        // The wait is still on at 999 ms and must be over at 1999 ms, after the second advance.
        fx_->clock.Advance(999);
        if (reply.isEmpty()) QCOMPARE(Status("statusOutcome"), QStringLiteral("等待应答..."));
        fx_->clock.Advance(1000);
        QCOMPARE(Status("statusOutcome"), outcome);
        QCOMPARE(Status("statusCounters"), counters);
        QVERIFY(fx_->messages.isEmpty());
        // A value shown only for an answer.
        QCOMPARE(tests::Ctl<QLineEdit>(w_, "CH1")->text(),
                 outcome == "应答正常" ? QStringLiteral("25.3") : " ");
        tests::Ctl<QPushButton>(w_, "Command23")->click(); // CLR
        QCOMPARE(Status("statusCounters"), QStringLiteral("发送 0  接收 0  错误 0"));
    }

    // A reply handled as the port closes stays the outcome: the reception's late announcement after
    // the close is no second, broken reply.
    void closeRightAfterTheReply() {
        Open();
        tests::Set(w_, "Slaveaddr=1");
        Answer("01 03 02 00 FD 79 C5");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        // The reply comes after 20 ms, so by 80 ms it has been handled. The 2000 ms after the
        // close give anything late its time to fire.
        fx_->clock.Advance(80);
        tests::Ctl<QPushButton>(w_, "cmdClosePort")->click();
        fx_->clock.Advance(2000);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        QCOMPARE(Status("statusCounters"), QStringLiteral("发送 1  接收 1  错误 0"));
        QCOMPARE(tests::Ctl<QLineEdit>(w_, "CH1")->text(), QStringLiteral("25.3"));
    }

    void sendFailed() {
        Open();
        fx_->lib.FailWrites(Port);
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        QCOMPARE(Status("statusOutcome"), QStringLiteral("发送失败"));
        QCOMPARE(fx_->messages.size(), qsizetype(1)); // the window's own box, as before
    }

    // At 300 bit/s the line time is allowed for before a reply counts as missing.
    void slowLineIsNotNoReply() {
        tests::Set(w_, "ComboPort#0;Combt#0");
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
        tests::Set(w_, "Slaveaddr=1");
        tests::Ctl<QPushButton>(w_, "Command8")->click();
        // An 8-byte request and a 7-byte reply, at ten bits a byte, take 500 ms at 300 bit/s, so
        // at 1100 ms the wait must still be on. By 2100 ms it must have ended.
        fx_->clock.Advance(1100);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("等待应答..."));
        fx_->clock.Advance(1000);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("无应答"));
    }

private:
    // The monitor after a whole search started from the button or from the menu, or what went wrong.
    QString SearchRun(bool fromMenu) {
        // The old fixture goes first. Assigning the new one directly would build it while the old
        // one still existed.
        fx_.reset();
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPorts({1});
        w_ = fx_->MakeWindow();
        if (fromMenu)
            Action("actionAutoSearch")->trigger();
        else
            tests::Ctl<QPushButton>(w_, "Command1")->click();
        // The disabled action is the sign of a running search. Were it still enabled here, the
        // wait below would end at once without a search.
        if (Action("actionAutoSearch")->isEnabled())
            return QStringLiteral("<the menu's action stayed enabled>");
        // Up to 300000 ms of virtual time, ending as soon as the action is enabled again.
        if (!fx_->clock.AdvanceUntil([this] { return Action("actionAutoSearch")->isEnabled(); }, 300000))
            return QStringLiteral("<the search did not end>");
        if (!tests::Ctl<QPushButton>(w_, "Command1")->isHidden()) return QStringLiteral("<Command1 shown>");
        return w_->MonitorText();
    }

    static QString CrcOf(const QString& text) {
        // The frame is the given bytes followed by their CRC, so its last two bytes are what a
        // test row appends to its text.
        const tk86::ByteArray frame = tk86::CompleteFrame(text.toStdString()).value();
        return QString::fromStdString(tk86::GetHEXString({frame.end() - 2, frame.end()}));
    }
};

QTEST_MAIN(TestMenus)
#include "test_menus.moc"
