// The monitor box as a user meets it: typing and deleting, moving the caret by keys and by the
// mouse, selecting, copying and pasting, an input method's text, scrolling and wrapping.
#include "app/monitor/monitorbox.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QtTest>

using tk86::MonitorBox;

namespace {

// The box at the size and font it has in the window.
std::unique_ptr<MonitorBox> MakeBox(const QString& text) {
    auto box = std::make_unique<MonitorBox>();
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPointSizeF(9);
    box->setFont(font);
    box->resize(686, 107);
    box->setPlainText(text);
    box->show();
    box->activateWindow();
    box->setFocus();
    return box;
}

// The middle of the caret's rectangle at pos, where a click puts the caret back.
QPoint PointOf(MonitorBox& box, int pos) {
    const int keep = box.CaretPosition();
    box.SetCaretPosition(pos);
    const QPoint point = box.cursorRect().center();
    box.SetCaretPosition(keep);
    return point;
}

} // namespace

class TestMonitorBox : public QObject {
    Q_OBJECT
private slots:
    void typing_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QList<int>>("keys"); // Qt::Key values; 0 types the letters of "typed"
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("type in the middle") << "ab\ncd" << 1 << QList<int>{0} << "atypedb\ncd" << 6;
        QTest::newRow("backspace joins lines")
            << "ab\ncd" << 3 << QList<int>{Qt::Key_Backspace} << "abcd" << 2;
        QTest::newRow("delete joins lines") << "ab\ncd" << 2 << QList<int>{Qt::Key_Delete} << "abcd" << 2;
        QTest::newRow("backspace at the start does nothing")
            << "ab" << 0 << QList<int>{Qt::Key_Backspace} << "ab" << 0;
        QTest::newRow("delete at the end does nothing")
            << "ab" << 2 << QList<int>{Qt::Key_Delete} << "ab" << 2;
        QTest::newRow("enter breaks the line") << "abcd" << 2 << QList<int>{Qt::Key_Return} << "ab\ncd" << 3;
        QTest::newRow("backspace takes a whole surrogate pair")
            << u"a\U0001F600b"_qs << 3 << QList<int>{Qt::Key_Backspace} << "ab" << 1;
        QTest::newRow("right then type after a line break")
            << "ab\ncd" << 2 << QList<int>{Qt::Key_Right, 0} << "ab\ntypedcd" << 8;
        QTest::newRow("down keeps the column")
            << "abcd\nefgh" << 2 << QList<int>{Qt::Key_Down, 0} << "abcd\neftypedgh" << 12;
        QTest::newRow("down onto a shorter line ends it")
            << "abcd\ne" << 3 << QList<int>{Qt::Key_Down, 0} << "abcd\netyped" << 11;
        QTest::newRow("up on the first line goes to the start")
            << "abcd" << 2 << QList<int>{Qt::Key_Up, 0} << "typedabcd" << 5;
        QTest::newRow("home and end")
            << "ab\ncd" << 4 << QList<int>{Qt::Key_Home, 0, Qt::Key_End, 0} << "ab\ntypedcdtyped" << 15;
    }
    void typing() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QList<int>, keys);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        auto box = MakeBox(text);
        box->SetCaretPosition(caret);
        for (int key : keys) {
            if (key == 0)
                QTest::keyClicks(box.get(), QStringLiteral("typed"));
            else
                QTest::keyClick(box.get(), static_cast<Qt::Key>(key));
        }
        QCOMPARE(box->toPlainText(), expected);
        QCOMPARE(box->CaretPosition(), caretAfter);
    }

    void controlKeysInsertNothing() {
        auto box = MakeBox(QStringLiteral("ab"));
        QTest::keyClick(box.get(), Qt::Key_B, Qt::ControlModifier);
        QTest::keyClick(box.get(), Qt::Key_Escape);
        QTest::keyClick(box.get(), Qt::Key_F5);
        QCOMPARE(box->toPlainText(), QStringLiteral("ab"));
    }

    void selectCopyCutPaste() {
        auto box = MakeBox(QStringLiteral("01 03\n02 04"));
        box->SetCaretPosition(3);
        for (int i = 0; i < 5; ++i)
            QTest::keyClick(box.get(), Qt::Key_Right, Qt::ShiftModifier);
        QCOMPARE(box->SelectedText(), QStringLiteral("03\n02"));
        QTest::keySequence(box.get(), QKeySequence::Copy);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("03\n02"));
        QTest::keySequence(box.get(), QKeySequence::Cut);
        QCOMPARE(box->toPlainText(), QStringLiteral("01  04"));
        QCOMPARE(box->CaretPosition(), 3);
        QGuiApplication::clipboard()->setText(QStringLiteral("A\r\nB"));
        QTest::keySequence(box.get(), QKeySequence::Paste);
        QCOMPARE(box->toPlainText(), QStringLiteral("01 A\nB 04"));
        QCOMPARE(box->CaretPosition(), 6);
        QTest::keySequence(box.get(), QKeySequence::SelectAll);
        QCOMPARE(box->SelectedText(), QStringLiteral("01 A\nB 04"));
        QTest::keyClicks(box.get(), QStringLiteral("x"));
        QCOMPARE(box->toPlainText(), QStringLiteral("x"));
    }

    // A click puts the caret at the character under the pointer, on any row; a drag selects, a
    // double click takes a word, and a shift click stretches the selection.
    void mouse() {
        auto box = MakeBox(QStringLiteral("接收: \n01 03 02 00 FA 38 07\nlast"));
        QWidget* view = box->viewport();
        for (int pos : {0, 2, 6, 9, 20, 29}) {
            QTest::mouseClick(view, Qt::LeftButton, {}, PointOf(*box, pos));
            QCOMPARE(box->CaretPosition(), pos);
        }
        const QPoint from = PointOf(*box, 5), to = PointOf(*box, 10), further = PointOf(*box, 13),
                     word = PointOf(*box, 17) + QPoint(2, 0);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, to);
        QTest::mouseRelease(view, Qt::LeftButton, {}, to);
        QCOMPARE(box->SelectedText(), QStringLiteral("01 03"));
        QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, further);
        QCOMPARE(box->SelectedText(), QStringLiteral("01 03 02"));
        QTest::mouseDClick(view, Qt::LeftButton, {}, word);
        QCOMPARE(box->SelectedText(), QStringLiteral("FA"));
    }

    // A long line wraps at the box's width; up and down move row by row inside it.
    void wrappedRows() {
        QString hex;
        for (int i = 0; i < 100; ++i)
            hex += QStringLiteral("%1 ").arg(i, 2, 10, QLatin1Char('0'));
        auto box = MakeBox(hex.trimmed());
        QCOMPARE(box->LineCount(), 1);
        const int rows = box->RowCount();
        QVERIFY2(rows >= 3, qPrintable(QString::number(rows)));
        box->SetCaretPosition(0);
        const int top = box->cursorRect().top();
        QTest::keyClick(box.get(), Qt::Key_Down);
        QVERIFY(box->CaretPosition() > 0);
        QVERIFY(box->cursorRect().top() > top);
        QCOMPARE(box->cursorRect().left(), PointOf(*box, 0).x());
        QTest::keyClick(box.get(), Qt::Key_End);
        QVERIFY(box->CaretPosition() < box->Length()); // the end of the row, not of the line
        QCOMPARE(box->toPlainText().at(box->CaretPosition()), QChar(u' '));
        QTest::keyClick(box.get(), Qt::Key_Up);
        QCOMPARE(box->cursorRect().top(), top);
        // A wider font needs more rows for the same text.
        QFont big = box->font();
        big.setPointSizeF(14);
        box->setFont(big);
        QVERIFY(box->RowCount() > rows);
    }

    // The scroll bar spans the rows; scrolling leaves the caret alone, and the caret's moves
    // scroll it back into view.
    void scrolling() {
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        auto box = MakeBox(text);
        QScrollBar* bar = box->verticalScrollBar();
        QCOMPARE(bar->value(), 0);
        QCOMPARE(bar->maximum(), box->RowCount() - bar->pageStep());
        QVERIFY(bar->pageStep() >= 4);
        bar->setValue(100);
        QCOMPARE(box->CaretPosition(), 0);
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(1, 10));
        QVERIFY(box->toPlainText().mid(box->CaretPosition()).startsWith(QStringLiteral("line 100")));
        QTest::keyClick(box.get(), Qt::Key_PageDown);
        QCOMPARE(bar->value(), 100 + bar->pageStep());
        QTest::keyClick(box.get(), Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(box->CaretPosition(), box->Length());
        QCOMPARE(bar->value(), bar->maximum());
        QVERIFY(box->cursorRect().bottom() <= box->viewport()->height());
        QTest::keyClick(box.get(), Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(bar->value(), 0);
    }

    // Text appended at the end leaves the caret and selection where they were; edits before
    // them move them along.
    void caretFollowsEdits() {
        auto box = MakeBox(QStringLiteral("abc"));
        box->SetCaretPosition(1);
        box->AppendText(u"\r\nmore");
        QCOMPARE(box->CaretPosition(), 1);
        QCOMPARE(box->toPlainText(), QStringLiteral("abc\nmore"));
        box->SetCaretPosition(box->Length());
        box->AppendText(u"x");
        QCOMPARE(box->CaretPosition(), box->Length() - 1);
    }

    void inputMethodText() {
        auto box = MakeBox(QStringLiteral("ab"));
        box->SetCaretPosition(1);
        QInputMethodEvent preedit(QStringLiteral("jie"), {});
        QCoreApplication::sendEvent(box.get(), &preedit);
        QCOMPARE(box->toPlainText(), QStringLiteral("ab")); // composing text is shown, not stored
        QInputMethodEvent commit;
        commit.setCommitString(QStringLiteral("接收"));
        QCoreApplication::sendEvent(box.get(), &commit);
        QCOMPARE(box->toPlainText(), QStringLiteral("a接收b"));
        QCOMPARE(box->CaretPosition(), 3);
        QCOMPARE(box->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a接收b"));
        QCOMPARE(box->inputMethodQuery(Qt::ImCursorPosition).toInt(), 3);
        QVERIFY(box->inputMethodQuery(Qt::ImEnabled).toBool());
    }

    // The selection is drawn in the highlight colour, also across a line break and wrapped rows.
    void drawsTheSelection() {
        auto box = MakeBox(QStringLiteral("01 03 02\n\n00 FA"));
        QTest::keySequence(box.get(), QKeySequence::SelectAll);
        const QImage image = box->viewport()->grab().toImage();
        const QColor highlight = box->palette().color(QPalette::Highlight);
        int highlighted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixelColor(x, y) == highlight) ++highlighted;
        QVERIFY2(highlighted > 200, qPrintable(QString::number(highlighted)));
        box->SetCaretPosition(0);
        const QImage plain = box->viewport()->grab().toImage();
        for (int y = 0; y < plain.height(); ++y)
            for (int x = 0; x < plain.width(); ++x)
                QVERIFY(plain.pixelColor(x, y) != highlight);
    }
};

QTEST_MAIN(TestMonitorBox)
#include "test_monitorbox.moc"
