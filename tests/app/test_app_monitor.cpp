// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor, "CLR", the two "Reset" buttons, the module baud guard and the type boxes.
#include "tests/support/controls.h"
#include "tests/support/windowfixture.h"

#include "app/monitor/monitorbox.h"

#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QtTest>
#include <malloc.h>

namespace {
// The line breaks are CR LF because this is compared with MonitorText(); toPlainText() gives the
// same text with plain LF. The text ends in a break, so the box starts with three lines, the last
// one empty.
const QString StartText = QStringLiteral("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n");
}

// Drives the real window through its named controls and checks what the user would see. QtTest
// calls init() before each test function and each data row and cleanup() after it, so no test sees
// text, selections or logged port calls left by another. Controls are looked up by name through
// tests::Ctl, input is sent as clicks and keys or set on the widget, and results are read back
// from the widgets or from the call log of the fixture's lib.
class TestAppMonitor : public QObject {
    Q_OBJECT
private:
    // Owns the fixture for one test. The plain pointer w is taken from it in init() and is not
    // nulled by cleanup(), so use w only between the two.
    std::unique_ptr<WindowFixture> fx;
    frmMain* w = nullptr;

    tk86::MonitorBox* Monitor() const { return tests::Ctl<tk86::MonitorBox>(w, "txtMonitor"); }
    // Caret() equal to End() means the caret stands behind the last character, which is how the
    // tests check that appending moved it there.
    int Caret() const { return Monitor()->CaretPosition(); }
    int End() const { return Monitor()->Length(); }

private slots:
    void init() {
        fx = std::make_unique<WindowFixture>();
        // The port is added before the window is made, so it is already there when the window
        // starts up.
        fx->lib.AddPorts({1});
        w = fx->MakeWindow();
    }
    void cleanup() { fx.reset(); }

    void startLines() {
        QCOMPARE(w->MonitorText(), StartText);
        QCOMPARE(Monitor()->toPlainText(),
                 QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"));
    }

    void append_data() {
        QTest::addColumn<bool>("clearFirst");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QString>("expected");
        QTest::newRow("after start lines") << false << QStringList{"abc"} << StartText + "abc\r\n";
        // "CLR" leaves one space, and the first entry goes on behind it on the same line. The row
        // below shows that the second entry has no such space, since it starts after a line break.
        QTest::newRow("after CLR") << true << QStringList{"abc"} << QString(" abc\r\n");
        QTest::newRow("two after CLR") << true << QStringList{"a", "b"} << QString(" a\r\nb\r\n");
        QTest::newRow("entry with its own line break")
            << true << QStringList{"发送: \r\n01 03 00 28 00 01 04 02"}
            << QString(" 发送: \r\n01 03 00 28 00 01 04 02\r\n");
        // An empty entry still adds its line break: the space, nothing, then CR LF.
        QTest::newRow("empty entry") << true << QStringList{""} << QString(" \r\n");
    }
    void append() {
        QFETCH(bool, clearFirst);
        QFETCH(QStringList, entries);
        QFETCH(QString, expected);
        if (clearFirst) QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        for (const QString& entry : entries)
            w->AddMonitorLine(entry);
        QCOMPARE(w->MonitorText(), expected);
        QCOMPARE(Caret(), End());
    }

    // Each entry is added at the end of the document; nothing before it is removed or rewritten.
    void appendOnlyAddsAtTheEnd() {
        QList<std::tuple<int, int, int>> changes;
        // Each change is recorded as position, characters removed and characters added.
        connect(Monitor(), &tk86::MonitorBox::contentsChange, this, [&](int at, int removed, int added) {
            changes.append({at, removed, added});
        });
        for (int i = 0; i < 2000; ++i) {
            const int before = End();
            changes.clear();
            w->AddMonitorLine(QStringLiteral("接收: \r\n01 03 02 00 FA 38 07"));
            // One change per entry means that the text and its closing line break go in as a
            // single edit.
            QCOMPARE(changes.size(), 1);
            QCOMPARE(std::get<0>(changes[0]), before);
            QCOMPARE(std::get<1>(changes[0]), 0);
        }
        // The three lines at the start include the empty last one. Each entry adds two, one for
        // the break inside it and one for the break that ends it, giving 4003.
        QCOMPARE(Monitor()->LineCount(), 3 + 2 * 2000);
        QCOMPARE(Caret(), End());
    }

    // Thousands of entries, all kept (the limit lies far beyond).
    void manyEntriesKept() {
        for (int i = 0; i < 5000; ++i)
            w->AddMonitorLine(QString::number(i));
        const QStringList lines = w->MonitorText().split(QStringLiteral("\r\n"));
        QCOMPARE(lines.first(), QStringLiteral("本软件不支持43000波特率"));
        QCOMPARE(lines.at(2), QStringLiteral("0"));
        // The two start lines take indexes 0 and 1, so entry i is found at i + 2 and the last,
        // 4999, at 5001.
        QCOMPARE(lines.at(5001), QStringLiteral("4999"));
    }

    void clearLeavesOneSpace() {
        w->AddMonitorLine(QStringLiteral("x"));
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QCOMPARE(w->MonitorText(), QStringLiteral(" "));
        QCOMPARE(Monitor()->toPlainText(), QStringLiteral(" "));
        // The text is one character long, so the caret may stand on either side of the space.
        QVERIFY(Caret() <= 1);
        // A second click replaces the space and does not add another.
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QCOMPARE(w->MonitorText(), QStringLiteral(" "));
    }

    // After "CLR" the box holds one line and looks and behaves as before.
    void clearKeepsTheBox() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (int i = 0; i < 500; ++i)
            w->AddMonitorLine(QStringLiteral("接收: \r\n01 03 02 00 FA 38 07"));
        const QFont font = Monitor()->font();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QCOMPARE(Monitor()->LineCount(), 1);
        QCOMPARE(Monitor()->RowCount(), 1);
        QCOMPARE(Monitor()->font(), font);
        QCOMPARE(Monitor()->font().pointSizeF(), 9.0);
        QCOMPARE(w->MonitorText(), QStringLiteral(" "));
        w->AddMonitorLine(QStringLiteral("next"));
        QCOMPARE(w->MonitorText(), QStringLiteral(" next\r\n"));
        QCOMPARE(Caret(), End());
        // The keys go in at the caret without moving it first, so this also shows that the caret
        // is on the empty line after "next".
        QTest::keyClicks(Monitor(), QStringLiteral("typed"));
        QCOMPARE(w->MonitorText(), QStringLiteral(" next\r\ntyped"));
    }

    // A long log cleared gives its memory back: a session of many hours does not keep what "CLR" removed.
    void clearGivesMemoryBack() {
        // Adds up the bytes currently handed out instead of the size of the process, which can
        // stay large after blocks are freed.
        const auto heapKiB = [] {
            const auto m = mallinfo2(); // small blocks and the large ones mapped on their own
            return static_cast<long>((m.uordblks + m.hblkhd) / 1024);
        };
        const long before = heapKiB();
        for (int i = 0; i < 50000; ++i) {
            w->AddMonitorLine(QStringLiteral("接收: \r\n01 03 08 00 00 00 00 00 00 00 00 95 D7"));
            if (i % 100 == 0) QCoreApplication::processEvents(); // entries come from handlers
        }
        // Lets posted work finish before measuring; the same is done after the click, so that both
        // figures describe a settled box.
        QCoreApplication::processEvents();
        const long full = heapKiB();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QCoreApplication::processEvents();
        const long cleared = heapKiB();
        // 50000 entries must take more than 1 MiB. If the figures show less growth, the check
        // below would pass without proving anything, so the test is skipped first.
        if (full - before < 1024) QSKIP("the allocator's figures are not available (sanitizer build)");
        QVERIFY2(cleared - before < 256,
                 qPrintable(QStringLiteral("%1 KiB before, %2 KiB with the log, %3 KiB cleared")
                                .arg(before)
                                .arg(full)
                                .arg(cleared)));
    }

    // A frame too long for one row wraps at the box's width; the scroll bar counts rows.
    void longEntriesWrap() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QString hex;
        // Gives 00 to 77 in hex, three characters each with the space, so 359 characters after
        // trimming, all on one line.
        for (int i = 0; i < 120; ++i)
            hex += QStringLiteral("%1 ").arg(i % 256, 2, 16, QLatin1Char('0')).toUpper();
        w->AddMonitorLine(QStringLiteral("接收: \r\n") + hex.trimmed());
        // One row for the heading, at least three for the wrapped bytes and one for the empty last
        // line.
        QVERIFY2(Monitor()->RowCount() >= 1 + 3 + 1, qPrintable(QString::number(Monitor()->RowCount())));
        // Wrapping adds rows but no lines, and the text compared below gains no breaks either.
        QCOMPARE(Monitor()->LineCount(), 3);
        QCOMPARE(w->MonitorText(), QStringLiteral(" 接收: \r\n") + hex.trimmed() + QStringLiteral("\r\n"));
        // The cursor rectangle is in viewport coordinates, so this checks that the caret's row has
        // been scrolled into view.
        QVERIFY(Monitor()->cursorRect().bottom() <= Monitor()->viewport()->height());
    }

    // After "CLR" the scroll bar follows the new log alone, and appending still scrolls to the end.
    void clearResetsScrolling() {
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        for (int i = 0; i < 200; ++i)
            w->AddMonitorLine(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
        QCoreApplication::processEvents();
        QScrollBar* bar = Monitor()->verticalScrollBar();
        // 200 entries of two lines plus the three at the start make 403 lines; the maximum is
        // lower by what fits in the box.
        QVERIFY(bar->maximum() > 300);
        QCOMPARE(bar->value(), bar->maximum());
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command23"), Qt::LeftButton);
        QCoreApplication::processEvents();
        QCOMPARE(bar->maximum(), 0);
        for (int i = 0; i < 20; ++i)
            w->AddMonitorLine(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
        QCoreApplication::processEvents();
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(Monitor()->cursorRect().bottom() <= Monitor()->viewport()->height());
    }

    void userTypingKept() {
        // Typing goes in at the caret, here before the start lines, while the next entry must
        // still land at the end and take the caret with it.
        Monitor()->SetCaretPosition(0);
        QTest::keyClicks(Monitor(), QStringLiteral("note"));
        w->AddMonitorLine(QStringLiteral("entry"));
        QCOMPARE(w->MonitorText(), QStringLiteral("note") + StartText + QStringLiteral("entry\r\n"));
        QCOMPARE(Caret(), End());
        QTest::keyClicks(Monitor(), QStringLiteral("tail"));
        // An entry does not start a new line of its own: "tail" was typed on the last line, so the
        // result is "tailnext".
        w->AddMonitorLine(QStringLiteral("next"));
        QCOMPARE(w->MonitorText(),
                 QStringLiteral("note") + StartText + QStringLiteral("entry\r\ntailnext\r\n"));
    }

    void resetOffsets() {
        const QList<QLineEdit*> boxes = {tests::Ctl<QLineEdit>(w, "just1"), tests::Ctl<QLineEdit>(w, "just2"),
                                         tests::Ctl<QLineEdit>(w, "just3"),
                                         tests::Ctl<QLineEdit>(w, "just4")};
        for (QLineEdit* box : boxes)
            box->setText(QStringLiteral("-12.8"));
        // Empties the call log after the setup, so that the count below covers only the click.
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command24"), Qt::LeftButton);
        for (QLineEdit* box : boxes)
            QCOMPARE(box->text(), QStringLiteral("0"));
        QCOMPARE(fx->lib.Count("sio_write"), 0);
    }

    void resetTypes() {
        const QList<QComboBox*> boxes = {
            tests::Ctl<QComboBox>(w, "IN_Type1"), tests::Ctl<QComboBox>(w, "IN_Type2"),
            tests::Ctl<QComboBox>(w, "IN_Type3"), tests::Ctl<QComboBox>(w, "IN_Type4")};
        // Two ways to leave the first entry: choosing another one, and typing text that matches
        // none. The other two boxes are left as they started.
        boxes[1]->setCurrentIndex(9);
        boxes[2]->setEditText(QStringLiteral("typed"));
        fx->lib.ClearLog();
        QTest::mouseClick(tests::Ctl<QPushButton>(w, "Command30"), Qt::LeftButton);
        for (QComboBox* box : boxes) {
            // Index and text are both checked because an editable box can show text that differs
            // from its current entry.
            QCOMPARE(box->currentIndex(), 0);
            QCOMPARE(box->currentText(), QStringLiteral("PT100"));
        }
        QCOMPARE(fx->lib.Count("sio_write"), 0);
    }

    void baudGuard_data() {
        QTest::addColumn<int>("chosen");
        QTest::addColumn<int>("shown");
        // Index 8 is 43000 and must turn into index 5, 9600; the other eleven stay as chosen.
        for (int i = 0; i < 12; ++i)
            QTest::addRow("index %d", i) << i << (i == 8 ? 5 : i);
    }
    void baudGuard() {
        QFETCH(int, chosen);
        QFETCH(int, shown);
        tests::Ctl<QComboBox>(w, "bt")->setCurrentIndex(chosen);
        QCOMPARE(tests::Ctl<QComboBox>(w, "bt")->currentIndex(), shown);
    }

    void baudGuardOnTextChange() {
        tests::Ctl<QComboBox>(w, "bt")->setCurrentText(QStringLiteral("43000"));
        QCOMPARE(tests::Ctl<QComboBox>(w, "bt")->currentText(), QStringLiteral("9600"));
    }

    void baudGuardOnUserChoice() {
        QComboBox* bt = tests::Ctl<QComboBox>(w, "bt");
        bt->setCurrentIndex(0);
        QTest::keyClick(bt, Qt::Key_End); // 115200
        QCOMPARE(bt->currentIndex(), 11);
        // From index 11 the keys go to 10, 9 and then 8, where the guard steps in and moves the
        // choice to 5.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(bt, Qt::Key_Up); // 57600, 56000, 43000
        QCOMPARE(bt->currentIndex(), 5);
    }

    void baudGuardOnFocusLoss() {
        QComboBox* bt = tests::Ctl<QComboBox>(w, "bt");
        {
            // With signals blocked the guard does not hear of the change, so 43000 stays selected.
            // The block ends before the focus event, leaving only that event to correct it.
            const QSignalBlocker quiet(bt);
            bt->setCurrentIndex(8);
        }
        QCOMPARE(bt->currentIndex(), 8);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(bt, &out);
        QCOMPARE(bt->currentIndex(), 5);
    }

    // The same index that the guard changes in "bt" stays selected here.
    void pcBaudListHasNoGuard() {
        tests::Ctl<QComboBox>(w, "Combt")->setCurrentIndex(8);
        QCOMPARE(tests::Ctl<QComboBox>(w, "Combt")->currentText(), QStringLiteral("43000"));
    }

    // Only an exact match, including case, selects an entry; other text stays in the box with
    // index -1.
    void typeBoxTyping_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<int>("index");
        QTest::newRow("K") << "K" << 2;
        QTest::newRow("PT1000") << "PT1000" << 1;
        QTest::newRow("N") << "N" << 9;
        QTest::newRow("lower case") << "k" << -1;
        QTest::newRow("part of an entry") << "PT" << -1;
        QTest::newRow("no such entry") << "X1" << -1;
    }
    void typeBoxTyping() {
        QFETCH(QString, typed);
        QFETCH(int, index);
        for (QComboBox* box : {tests::Ctl<QComboBox>(w, "IN_Type1"), tests::Ctl<QComboBox>(w, "IN_Type2"),
                               tests::Ctl<QComboBox>(w, "IN_Type3"), tests::Ctl<QComboBox>(w, "IN_Type4")}) {
            // No row expects index 4, so a result that was merely left over would fail.
            box->setCurrentIndex(4);
            box->lineEdit()->selectAll();
            QTest::keyClicks(box->lineEdit(), typed);
            // Return is the key on which an editable QComboBox by default adds unknown text to its
            // list, hence the count check below.
            QTest::keyClick(box->lineEdit(), Qt::Key_Return);
            QCOMPARE(box->currentIndex(), index);
            QCOMPARE(box->currentText(), typed);
            QCOMPARE(box->count(), 10); // typed text never becomes an entry
        }
    }

    // The index follows every key, without Return. Typed text that stops matching must stay as it
    // is, with the caret still behind its fourth character.
    void typeBoxTypingOverSelection() {
        QComboBox* box = tests::Ctl<QComboBox>(w, "IN_Type1");
        box->setCurrentIndex(1); // PT1000
        QTest::keyClick(box->lineEdit(), Qt::Key_End);
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace); // PT100
        QCOMPARE(box->currentIndex(), 0);
        QTest::keyClick(box->lineEdit(), Qt::Key_Backspace); // PT10
        QCOMPARE(box->currentIndex(), -1);
        QCOMPARE(box->currentText(), QStringLiteral("PT10"));
        QCOMPARE(box->lineEdit()->cursorPosition(), 4);
    }
};

QTEST_MAIN(TestAppMonitor)
#include "test_app_monitor.moc"
