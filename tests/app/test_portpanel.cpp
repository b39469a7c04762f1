// SPDX-License-Identifier: GPL-3.0-or-later
// The port panel and the window's life: load, open, close, unload and the two saved list positions.
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include "serial/Global.h"

#include <QPushButton>
#include <QtTest>

namespace {

// What a panelStates row does to the panel before its controls are read. The rows and the switch
// in panelStates() must be kept in step: a new value needs a case there, or the row would test the
// panel as it stands after load.
enum class Step { None, Open, OpenRefused, Open43000, Open56000, OpenThenClose, OpenWhileEngineHoldsPort };

} // namespace

// Lets QTest::addColumn and QFETCH carry Step through QVariant. The macro has to stand at global
// scope, after the enum and outside the unnamed namespace.
Q_DECLARE_METATYPE(Step)

class TestPortPanel : public QObject {
    Q_OBJECT
private:
    // Held by pointer so that init() and cleanup() can replace it around each test function and
    // each data row. Ports, refusals and recorded messages then never pass from one row to the
    // next, and tests such as firstRun() count on starting with no saved positions.
    std::unique_ptr<WindowFixture> fx;

private slots:
    // Qt Test runs this once, ahead of the first init(), so the variable is set before any window
    // can ask for the map. The comma-separated places count from COM1: the third is left empty on
    // purpose and the fourth belongs to COM4, which portEntryTooltips() relies on.
    void initTestCase() {
        // The port map is built once per process; these paths become the entries' tooltips.
        qputenv("TK86_PORTS", "/dev/pts/71,/dev/pts/72,,/dev/ttyTK4");
    }
    void init() { fx = std::make_unique<WindowFixture>(); }
    // Qt Test calls this even when a check has failed and returned early from the test, so the
    // fixture goes before the next init().
    void cleanup() { fx.reset(); }

    // Port numbers with gaps between them: the list holds just the ports found, so a list position
    // is not a port number. Here position 1 is COM7.
    void portListFromFoundPorts() {
        fx->lib.AddPorts({2, 7, 12, 100});
        frmMain* w = fx->MakeWindow();
        QCOMPARE(Entries(tests::Ctl<QComboBox>(w, "ComboPort")),
                 (QStringList{"COM2", "COM7", "COM12", "COM100"}));
        QVERIFY(fx->lib.OpenPorts().empty()); // the search leaves every port closed
        QVERIFY(fx->messages.empty());
    }

    // Tooltips are looked up by port number, not by list position. Position 1 is COM3, whose place
    // in the map is empty, so the name itself is shown; position 2 is COM4 and gets the fourth
    // path. Looking up by position would give COM3 the path of COM2.
    void portEntryTooltips() {
        fx->lib.AddPorts({1, 3, 4, 9});
        frmMain* w = fx->MakeWindow();
        QComboBox* list = tests::Ctl<QComboBox>(w, "ComboPort");
        QCOMPARE(list->itemData(0, Qt::ToolTipRole).toString(), QStringLiteral("/dev/pts/71"));
        QCOMPARE(list->itemData(1, Qt::ToolTipRole).toString(), QStringLiteral("COM3")); // empty map entry
        QCOMPARE(list->itemData(2, Qt::ToolTipRole).toString(), QStringLiteral("/dev/ttyTK4"));
        QCOMPARE(list->itemData(3, Qt::ToolTipRole).toString(), QStringLiteral("COM9")); // beyond the map
    }

    void loadOrder() {
        fx->lib.AddPorts({1});
        frmMain* w = fx->MakeWindow();
        QVERIFY(w->AllowMonitor);
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm"));
        // The polling timer is bound (50 ms, stopped) and the load tried ports 1 to 100.
        QCOMPARE(tests::Ctl<tk86::Timer>(w, "timerPCComm")->Interval(), 50);
        QVERIFY(!tests::Ctl<tk86::Timer>(w, "timerPCComm")->Enabled());
        // One port exists, yet a hundred opens are counted: the log counts attempts, failed ones
        // too. This is why tests that count opens after a click call ClearLog() once the window is
        // made.
        QCOMPARE(fx->lib.Count("sio_open"), 100);
        QCOMPARE(tests::Ctl<QComboBox>(w, "StopBit")->currentIndex(), 0);
        QCOMPARE(tests::Ctl<QComboBox>(w, "Parity")->currentIndex(), 0);
    }

    // With nothing stored, both lists start at position 0: the lowest port found, here COM3 and
    // not COM1, and the first rate, 300.
    void firstRun() {
        fx->lib.AddPorts({3, 5});
        frmMain* w = fx->MakeWindow();
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->currentText(), QStringLiteral("COM3"));
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentText(), QStringLiteral("300"));
        QCOMPARE(tests::Ctl<QComboBox>(w, "StopBit")->currentText(), QStringLiteral("1"));
        QCOMPARE(tests::Ctl<QComboBox>(w, "Parity")->currentText(), QStringLiteral("None"));
        // Reading wrote nothing.
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("<absent>"));
        QCOMPARE(WindowFixture::Setting("Baudrate"), QStringLiteral("<absent>"));
    }

    // The last four columns are enabled states; autoSearch is the button named Command1. A failed
    // open and a close after an open differ only there: the failure gives the port list and the
    // open button back but leaves Command1 disabled, while closing enables it again.
    void panelStates_data() {
        QTest::addColumn<Step>("step");
        QTest::addColumn<bool>("portOpen");
        QTest::addColumn<bool>("comboPort");
        QTest::addColumn<bool>("openButton");
        QTest::addColumn<bool>("closeButton");
        QTest::addColumn<bool>("autoSearch");
        QTest::newRow("after load") << Step::None << false << true << true << false << true;
        QTest::newRow("open that opens") << Step::Open << true << false << false << true << false;
        QTest::newRow("open that fails") << Step::OpenRefused << false << true << true << false << false;
        QTest::newRow("open at 43000") << Step::Open43000 << false << true << true << false << false;
        QTest::newRow("open at 56000") << Step::Open56000 << false << true << true << false << false;
        QTest::newRow("close after open") << Step::OpenThenClose << false << true << true << false << true;
        QTest::newRow("port left open elsewhere")
            << Step::OpenWhileEngineHoldsPort << true << false << false << true << false;
    }
    void panelStates() {
        QFETCH(Step, step);
        QFETCH(bool, portOpen);
        QFETCH(bool, comboPort);
        QFETCH(bool, openButton);
        QFETCH(bool, closeButton);
        QFETCH(bool, autoSearch);
        fx->lib.AddPorts({1, 2});
        frmMain* w = fx->MakeWindow();
        // Position 5 is 9600, a rate that opens. It is set before the switch so that a case
        // needing another rate can override it.
        tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(5);
        switch (step) {
        case Step::None:
            break;
        case Step::Open:
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            break;
        case Step::OpenRefused:
            // The refusal comes after the window is made. Set earlier, it would also meet the
            // search at load, COM1 would be missing from the list, and the click would be trying
            // another port.
            fx->lib.Refuse(1, tk86::SioOp::Open);
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            break;
        case Step::Open43000:
            // Positions 8 and 9 are 43000 and 56000. The port is present and refuses nothing in
            // these two cases, so the rate alone makes the open fail.
            tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(8);
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            break;
        case Step::Open56000:
            tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(9);
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            break;
        case Step::OpenThenClose:
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            // This click counts only if the first one enabled the close button, as a disabled
            // button ignores the mouse.
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdClosePort"), Qt::LeftButton);
            break;
        case Step::OpenWhileEngineHoldsPort:
            // A port opened behind the panel's back (as a running auto-search does): the open
            // click's OpenComm reports "already open" and the panel shows the open state.
            tests::Find<tk86::cComm>(w, "oComm")->OpenComm(2, 9600, 0, 0);
            // The panel still has COM1 selected while COM2 is the open port, so the state shown
            // afterwards comes from the engine's having a port open, not from the selected port
            // being opened.
            QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
            break;
        }
        QCOMPARE(tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0, portOpen);
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->isEnabled(), comboPort);
        QCOMPARE(tests::Ctl<QPushButton>(w, "cmdOpenPort")->isEnabled(), openButton);
        QCOMPARE(tests::Ctl<QPushButton>(w, "cmdClosePort")->isEnabled(), closeButton);
        QCOMPARE(tests::Ctl<QPushButton>(w, "Command1")->isEnabled(), autoSearch);
        // The PC line lists are never disabled.
        QVERIFY(tests::Ctl<QComboBox>(w, "Combt")->isEnabled());
        QVERIFY(tests::Ctl<QComboBox>(w, "StopBit")->isEnabled());
        QVERIFY(tests::Ctl<QComboBox>(w, "Parity")->isEnabled());
        // A refused open brings up no message either; the state of the buttons is all that tells
        // of it.
        QVERIFY(fx->messages.empty());
    }

    // Each port is alone in its list, at position 0, so the number can come neither from the
    // position nor from one digit of the name: COM12 read by a single digit would open port 1 or
    // 2.
    void openTakesWholePortNumber_data() {
        QTest::addColumn<int>("port");
        QTest::newRow("COM1") << 1;
        QTest::newRow("COM12") << 12;
        QTest::newRow("COM100") << 100;
    }
    void openTakesWholePortNumber() {
        QFETCH(int, port);
        fx->lib.AddPorts({port});
        frmMain* w = fx->MakeWindow();
        // Drops the hundred opens of the search at load, so the log compared below holds what the
        // click did.
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        // Comparing the whole list checks two things at once: the right number, and a single open
        // with no retry or second port.
        QCOMPARE(fx->lib.LogOf({"sio_open"}), QStringList{QStringLiteral("sio_open(%1)").arg(port)});
        QVERIFY(fx->lib.IsOpen(port));
    }

    // The first three columns are list positions and the last is the rate in baud that the
    // position must give, such as position 11 for 115200.
    void openPassesLineChoices_data() {
        QTest::addColumn<int>("baudIndex");
        QTest::addColumn<int>("stopIndex");
        QTest::addColumn<int>("parityIndex");
        QTest::addColumn<int>("rate");
        QTest::newRow("300 1 None") << 0 << 0 << 0 << 300;
        QTest::newRow("9600 2 Odd") << 5 << 1 << 1 << 9600;
        QTest::newRow("115200 1 Even") << 11 << 0 << 2 << 115200;
    }
    void openPassesLineChoices() {
        QFETCH(int, baudIndex);
        QFETCH(int, stopIndex);
        QFETCH(int, parityIndex);
        QFETCH(int, rate);
        fx->lib.AddPorts({4});
        frmMain* w = fx->MakeWindow();
        tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(baudIndex);
        tests::Ctl<QComboBox>(w, "StopBit")->setCurrentIndex(stopIndex);
        tests::Ctl<QComboBox>(w, "Parity")->setCurrentIndex(parityIndex);
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QVERIFY(fx->lib.IsOpen(4));
        QCOMPARE(fx->lib.Rate(4), rate);
        // The mode word set on the line: one or two stop bits, and no, odd or even parity.
        const int stopBits[] = {0x00, 0x04};
        const int parities[] = {0x00, 0x08, 0x18};
        // The masks cut the two fields out of the mode word, so its other bits don't matter here.
        // For "9600 2 Odd", stop position 1 must leave 0x04 and parity position 1 must leave 0x08.
        QCOMPARE(fx->lib.Mode(4) & tk86::Global::StopBitsMask, stopBits[stopIndex]);
        QCOMPARE(fx->lib.Mode(4) & tk86::Global::ParityMask, parities[parityIndex]);
    }

    // Both positions are saved by the attempt, not by its success: a refused port and the two
    // rates that don't open are remembered just as a working choice is.
    void openSavesBothPositions_data() {
        QTest::addColumn<bool>("refuse");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("opened") << false << 6;
        QTest::newRow("failed open") << true << 6;
        QTest::newRow("43000") << false << 8;
        QTest::newRow("56000") << false << 9;
    }
    void openSavesBothPositions() {
        QFETCH(bool, refuse);
        QFETCH(int, baudIndex);
        fx->lib.AddPorts({1, 2, 3});
        frmMain* w = fx->MakeWindow();
        // Refused only after load, so that COM3 is still found and can be selected at position 2.
        if (refuse) fx->lib.Refuse(3, tk86::SioOp::Open);
        tests::Ctl<QComboBox>(w, "ComboPort")->setCurrentIndex(2);
        tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(baudIndex);
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        // The position is saved, not the port number: COM3 is stored as 2.
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("2"));
        QCOMPARE(WindowFixture::Setting("Baudrate"), QString::number(baudIndex));
        // The next start (the port working again) selects the port and rate of that attempt.
        fx->lib.Accept(3, tk86::SioOp::Open);
        // The refusal had to be lifted before this restart, since the search finds ports by
        // opening them. With COM3 still refused the list would have two entries and the stored 2
        // would select nothing.
        frmMain* again = fx->Restart();
        QCOMPARE(tests::Ctl<QComboBox>(again, "ComboPort")->currentIndex(), 2);
        QCOMPARE(tests::Ctl<QComboBox>(again, "Combt")->currentIndex(), baudIndex);
    }

    // Closing the port leaves the saved positions alone, so the restart comes back to position 1
    // (COM2) and position 11 (115200).
    void openCloseRestart() {
        fx->lib.AddPorts({1, 2});
        frmMain* w = fx->MakeWindow();
        tests::Ctl<QComboBox>(w, "ComboPort")->setCurrentIndex(1);
        tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(11);
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdClosePort"), Qt::LeftButton);
        frmMain* again = fx->Restart();
        QCOMPARE(tests::Ctl<QComboBox>(again, "ComboPort")->currentText(), QStringLiteral("COM2"));
        QCOMPARE(tests::Ctl<QComboBox>(again, "Combt")->currentText(), QStringLiteral("115200"));
    }

    // Two rules for a stored text. A whole number is taken as a position, and one outside the list
    // leaves nothing selected (-1); a text that isn't a whole number counts as 0, the first entry.
    // With three ports the port positions run from 0 to 2, and the rates from 0 to 11.
    void storedPositions_data() {
        QTest::addColumn<QString>("comPort");
        QTest::addColumn<QString>("baudrate");
        QTest::addColumn<int>("portIndex");
        QTest::addColumn<int>("baudIndex");
        QTest::newRow("third of three") << "2"
                                        << "7" << 2 << 7;
        QTest::newRow("last rate") << "0"
                                   << "11" << 0 << 11;
        QTest::newRow("port beyond the list") << "3"
                                              << "1" << -1 << 1;
        QTest::newRow("negative port") << "-1"
                                       << "1" << -1 << 1;
        QTest::newRow("rate beyond the list") << "1"
                                              << "12" << 1 << -1;
        QTest::newRow("negative rate") << "1"
                                       << "-1" << 1 << -1;
        QTest::newRow("port not a number") << "COM2"
                                           << "4" << 0 << 4;
        QTest::newRow("rate not a number") << "1"
                                           << "9600x" << 1 << 0;
        // Not cut to its whole part: "1.5" doesn't become 1, nor "2.0" 2; both give 0.
        QTest::newRow("fraction") << "1.5"
                                  << "2.0" << 0 << 0;
        QTest::newRow("empty text") << ""
                                    << "" << 0 << 0;
        // These are 2^32 + 1 and 2^32 + 5. Cut to 32 bits they would select positions 1 and 5; the
        // expected 0 shows that a number too large is treated as no number instead of wrapping
        // round.
        QTest::newRow("beyond 32 bits") << "4294967297"
                                        << "4294967301" << 0 << 0;
        QTest::newRow("blanks around") << " 2 "
                                       << " 3" << 2 << 3;
    }
    void storedPositions() {
        QFETCH(QString, comPort);
        QFETCH(QString, baudrate);
        QFETCH(int, portIndex);
        QFETCH(int, baudIndex);
        fx->lib.AddPorts({1, 2, 3});
        // Stored before the window is made, because the positions are read during its load.
        WindowFixture::Store("ComPort", comPort);
        WindowFixture::Store("Baudrate", baudrate);
        frmMain* w = fx->MakeWindow();
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->currentIndex(), portIndex);
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentIndex(), baudIndex);
    }

    // A position saved while three ports were present, met by a start that finds two. It is not
    // moved to the nearest entry: the user has to choose again.
    void storedPortBeyondShorterList() {
        fx->lib.AddPorts({1, 2});
        WindowFixture::Store("ComPort", "2");
        frmMain* w = fx->MakeWindow();
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->currentIndex(), -1);
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->currentText(), QString());
        // Until the user picks a port the open button does nothing.
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QCOMPARE(fx->lib.Count("sio_open"), 0);
        // Neither the load nor the click without a port has overwritten the stored position; only
        // the real attempt below replaces it.
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("2"));
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->isEnabled());
        tests::Ctl<QComboBox>(w, "ComboPort")->setCurrentIndex(1);
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QVERIFY(fx->lib.IsOpen(2));
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("1"));
    }

    // Without a rate selected the open click does nothing: no open, nothing saved.
    void openWithoutRateDoesNothing() {
        fx->lib.AddPorts({1});
        WindowFixture::Store("Baudrate", "-1");
        frmMain* w = fx->MakeWindow();
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentIndex(), -1);
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QCOMPARE(fx->lib.Count("sio_open"), 0);
        // The click stops before the saving step. Although a port is selected, its position isn't
        // saved alone; the two are written together or not at all.
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("<absent>"));
        QCOMPARE(WindowFixture::Setting("Baudrate"), QStringLiteral("-1"));
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->isEnabled());
        QVERIFY(tests::Ctl<QPushButton>(w, "cmdOpenPort")->isEnabled());
    }

    // No ports are added, so the search at load finds none and the window gives its warning while
    // MakeWindow() is still running.
    void noPortFound() {
        WindowFixture::Store("ComPort", "5");
        WindowFixture::Store("Baudrate", "4");
        frmMain* w = fx->MakeWindow();
        QCOMPARE(fx->messages.size(), size_t(1));
        QCOMPARE(fx->messages[0].text, QStringLiteral("未发现串口!"));
        QCOMPARE(fx->messages[0].title, QStringLiteral("警告"));
        QCOMPARE(fx->messages[0].icon, tk86::MsgIcon::Information);
        QCOMPARE(tests::Ctl<QComboBox>(w, "ComboPort")->count(), 0);
        // The stored rate still applies; the stored port is neither used nor changed.
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentIndex(), 4);
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QCOMPARE(fx->lib.Count("sio_open"), 0);
        QCOMPARE(WindowFixture::Setting("ComPort"), QStringLiteral("5"));
        QCOMPARE(WindowFixture::Setting("Baudrate"), QStringLiteral("4"));
        // Unlike a refused open, a click with no port to open leaves Command1 enabled.
        QVERIFY(tests::Ctl<QPushButton>(w, "Command1")->isEnabled());
    }

    void messageComesBeforeTheRateIsRestored() {
        WindowFixture::Store("Baudrate", "3");
        // currentIndex() never gives -2, so finding -1 later proves both that the message hook ran
        // and that no rate was selected at that moment.
        int rateWhenShown = -2;
        frmMain* w = nullptr;
        // The hook must be set before MakeWindow(), which raises the message. As that call hasn't
        // returned yet, w is still null inside the hook, and the window is looked up among the
        // top-level widgets instead.
        fx->onMessage = [&] {
            for (QWidget* top : QApplication::topLevelWidgets()) {
                if (auto* f = qobject_cast<frmMain*>(top))
                    rateWhenShown = tests::Ctl<QComboBox>(f, "Combt")->currentIndex();
            }
        };
        w = fx->MakeWindow();
        QCOMPARE(rateWhenShown, -1);
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentIndex(), 3);
    }

    void closeWindowWithPortOpen() {
        fx->lib.AddPorts({1});
        frmMain* w = fx->MakeWindow();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QVERIFY(fx->lib.IsOpen(1));
        // The search at load closes the ports it opens; with the log cleared, the sio_close
        // counted below can come only from closing the window.
        fx->lib.ClearLog();
        QVERIFY(w->close());
        QVERIFY(!fx->lib.IsOpen(1));
        QVERIFY(fx->lib.Count("sio_close", 1) >= 1);
        // Closing releases the engine but not the window object: w and its controls can still be
        // looked up, as the timer check on the next line does.
        QVERIFY(!tests::Find<tk86::cComm>(w, "oComm"));
        QVERIFY(!tests::Ctl<tk86::Timer>(w, "timerPCComm")->Enabled());
    }

    // The same teardown with nothing open: the engine is released all the same and the close is
    // accepted.
    void closeWindowWithoutPort() {
        fx->lib.AddPorts({1});
        frmMain* w = fx->MakeWindow();
        QVERIFY(w->close());
        QVERIFY(!tests::Find<tk86::cComm>(w, "oComm"));
        QVERIFY(fx->lib.OpenPorts().empty());
    }

    void closeStopsPolling() {
        fx->lib.AddPorts({1});
        frmMain* w = fx->MakeWindow();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "cmdOpenPort"), Qt::LeftButton);
        QVERIFY(tests::Ctl<tk86::Timer>(w, "timerPCComm")->Enabled());
        // Clears reads made while the port was open, so that a read counted below would have to
        // come after the close.
        fx->lib.ClearLog();
        QVERIFY(w->close());
        // Moves the fixture's clock on by 500 ms, time for ten ticks at the 50 ms interval, so a
        // timer left running would show up as reads.
        fx->clock.Advance(500);
        QCOMPARE(fx->lib.Count("sio_read"), 0);
    }
};

// QTEST_MAIN creates a QApplication, which the widgets need; the guiless form of the macro would
// not do. Because the Q_OBJECT class is defined in a .cpp file, its moc output has to be included
// after it.
QTEST_MAIN(TestPortPanel)
#include "test_portpanel.moc"
