// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor box as a user meets it: typing and deleting, moving the caret by keys and by the
// mouse, selecting, copying and pasting, undo and redo, an input method's text, scrolling and
// wrapping, triple clicks, scrolling on while selecting past an edge, dragging text out and
// dropping it in, and the log kept within its limit.
#include "app/monitor/monitorbox.h"
#include "platform/clock.h"
#include "tests/support/manualclock.h"

#include <QClipboard>
#include <QDrag>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyleHints>
#include <QtTest>

using namespace Qt::StringLiterals;
using tk86::MonitorBox;

namespace {

// The box at the size and font it has in the window.
template <typename Box = MonitorBox> std::unique_ptr<Box> MakeBox(const QString& text) {
    auto box = std::make_unique<Box>();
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
QPoint PointOf(MonitorBox& box, qsizetype pos) {
    const qsizetype keep = box.CaretPosition();
    box.SetCaretPosition(pos);
    const QPoint point = box.cursorRect().center();
    box.SetCaretPosition(keep);
    return point;
}

// A box whose drags end as the test says, recording what they carried; a drop on the box itself
// can be made while the drag runs.
class DragBox : public MonitorBox {
public:
    Qt::DropAction result = Qt::IgnoreAction;
    QString carried;
    QStringList formats;
    std::function<Qt::DropAction()> duringDrag;

protected:
    Qt::DropAction ExecDrag(QDrag& drag) override {
        carried = drag.mimeData()->text();
        formats = drag.mimeData()->formats();
        return duringDrag ? duringDrag() : result;
    }
};

// Sends a drop of text at point to the box's viewport, as a drag over it ends; the action taken.
Qt::DropAction Drop(MonitorBox& box, QPoint point, const QString& text, Qt::DropAction action) {
    QMimeData data;
    data.setText(text);
    QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    enter.setDropAction(action);
    QCoreApplication::sendEvent(box.viewport(), &enter);
    if (!enter.isAccepted()) return Qt::IgnoreAction;
    QDropEvent drop(point, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, {});
    drop.setDropAction(action);
    QCoreApplication::sendEvent(box.viewport(), &drop);
    return drop.isAccepted() ? drop.dropAction() : Qt::IgnoreAction;
}

// A mouse event with its own time stamp, as the window system gives it.
void SendMouse(QWidget* view, QEvent::Type type, QPoint point, quint64 time, Qt::MouseButtons buttons) {
    QMouseEvent event(type, point, view->mapToGlobal(point), Qt::LeftButton, buttons, {});
    event.setTimestamp(time);
    QCoreApplication::sendEvent(view, &event);
}

QAction* MenuAction(QMenu& menu, const QString& text) {
    for (QAction* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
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

    // What the user typed, pasted, cut and deleted comes back step by step; appended entries stay.
    // Actions: "type:" text typed, "key:" a key sequence, "paste:" text pasted, "append:" an entry
    // appended, "select:a-b", "caret:n", "menu:" an entry of the context menu, "clear".
    void undoRedo_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("caret");
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("caretAfter");
        QTest::newRow("typing is one step")
            << "ab" << 2 << QStringList{"type:cd", "type:ef", "key:Ctrl+Z"} << "ab" << 2;
        QTest::newRow("undo then redo")
            << "ab" << 2 << QStringList{"type:cd", "key:Ctrl+Z", "key:Ctrl+Y"} << "abcd" << 4;
        QTest::newRow("ctrl shift z redoes")
            << "ab" << 2 << QStringList{"type:cd", "key:Ctrl+Z", "key:Ctrl+Shift+Z"} << "abcd" << 4;
        QTest::newRow("a caret move ends the step")
            << "ab" << 2 << QStringList{"type:c", "key:Left", "key:Right", "type:d", "key:Ctrl+Z"} << "abc"
            << 3;
        QTest::newRow("backspaces are one step")
            << "abcd" << 4 << QStringList{"key:Backspace", "key:Backspace", "key:Ctrl+Z"} << "abcd" << 4;
        QTest::newRow("deletes are one step")
            << "abcd" << 0 << QStringList{"key:Del", "key:Del", "key:Ctrl+Z"} << "abcd" << 2;
        QTest::newRow("typing and deleting are two steps")
            << "ab" << 2 << QStringList{"type:cd", "key:Backspace", "key:Ctrl+Z"} << "abcd" << 4;
        QTest::newRow("a paste is one step, line breaks and all")
            << "ab" << 1 << QStringList{"paste:X\r\nY", "key:Ctrl+Z"} << "ab" << 1;
        QTest::newRow("a paste redone")
            << "ab" << 1 << QStringList{"paste:X\r\nY", "key:Ctrl+Z", "key:Ctrl+Y"} << "aX\nYb" << 4;
        QTest::newRow("typing over a selection comes back whole")
            << "abcd" << 0 << QStringList{"select:1-3", "type:x", "key:Ctrl+Z"} << "abcd" << 3;
        QTest::newRow("a cut comes back")
            << "abcd" << 0 << QStringList{"select:1-3", "key:Ctrl+X", "key:Ctrl+Z"} << "abcd" << 3;
        QTest::newRow("steps undone in turn")
            << "ab" << 2 << QStringList{"type:c", "key:Left", "type:d", "key:Ctrl+Z", "key:Ctrl+Z"} << "ab"
            << 2;
        QTest::newRow("an appended entry is no step")
            << "ab" << 1 << QStringList{"type:X", "append:entry\r\n", "key:Ctrl+Z"} << "abentry\n"
            << 1;
        QTest::newRow("steps before an entry redo in place")
            << "ab" << 1 << QStringList{"type:X", "append:entry\r\n", "key:Ctrl+Z", "key:Ctrl+Y"}
            << "aXbentry\n"
            << 2;
        QTest::newRow("typing on before an entry stays one step")
            << "ab" << 2 << QStringList{"type:X", "append:E\r\n", "type:Y", "key:Ctrl+Z"} << "abE\n"
            << 2;
        QTest::newRow("a new edit ends the redo")
            << "ab" << 2 << QStringList{"type:c", "key:Ctrl+Z", "type:d", "key:Ctrl+Y"} << "abd" << 3;
        QTest::newRow("clearing empties the history")
            << "ab" << 2 << QStringList{"type:c", "clear", "key:Ctrl+Z"} << " " << 0;
        QTest::newRow("undo and redo from the menu")
            << "ab" << 2 << QStringList{"type:c", "menu:撤消(&U)", "menu:重做(&R)", "menu:撤消(&U)"} << "ab"
            << 2;
        QTest::newRow("nothing to undo") << "ab" << 1 << QStringList{"key:Ctrl+Z", "key:Ctrl+Y"} << "ab" << 1;
    }
    void undoRedo() {
        QFETCH(QString, text);
        QFETCH(int, caret);
        QFETCH(QStringList, actions);
        QFETCH(QString, expected);
        QFETCH(int, caretAfter);
        auto box = MakeBox(text);
        box->SetCaretPosition(caret);
        for (const QString& action : actions) {
            const QString arg = action.section(u':', 1);
            if (action.startsWith(u"type:")) {
                QTest::keyClicks(box.get(), arg);
            } else if (action.startsWith(u"key:")) {
                QTest::keySequence(box.get(), QKeySequence::fromString(arg));
            } else if (action.startsWith(u"paste:")) {
                QGuiApplication::clipboard()->setText(arg);
                QTest::keySequence(box.get(), QKeySequence::Paste);
            } else if (action.startsWith(u"append:")) {
                box->AppendText(arg);
            } else if (action.startsWith(u"select:")) {
                box->SetSelection(arg.section(u'-', 0, 0).toInt(), arg.section(u'-', 1).toInt());
            } else if (action.startsWith(u"menu:")) {
                const std::unique_ptr<QMenu> menu(box->CreateContextMenu());
                QAction* entry = MenuAction(*menu, arg);
                QVERIFY2(entry, qPrintable(arg));
                QVERIFY2(entry->isEnabled(), qPrintable(arg));
                entry->trigger();
            } else if (action == u"clear") {
                box->setPlainText(QStringLiteral(" "));
            }
        }
        QCOMPARE(box->toPlainText(), expected);
        QCOMPARE(box->CaretPosition(), caretAfter);
    }

    // The menu offers undo and redo only when there is something to undo or redo.
    void menuStates() {
        auto box = MakeBox(QStringLiteral("ab"));
        const auto states = [&] {
            const std::unique_ptr<QMenu> menu(box->CreateContextMenu());
            return QList<bool>{MenuAction(*menu, u"撤消(&U)"_s)->isEnabled(),
                               MenuAction(*menu, u"重做(&R)"_s)->isEnabled()};
        };
        QCOMPARE(states(), (QList<bool>{false, false}));
        QTest::keyClicks(box.get(), QStringLiteral("x"));
        QCOMPARE(states(), (QList<bool>{true, false}));
        box->Undo();
        QCOMPARE(states(), (QList<bool>{false, true}));
        box->AppendText(u"entry\r\n");
        QCOMPARE(states(), (QList<bool>{false, true})); // an entry leaves the history as it was
        box->Redo();
        QCOMPARE(box->toPlainText(), QStringLiteral("xabentry\n"));
        QCOMPARE(states(), (QList<bool>{true, false}));
    }

    // Past its limit the log loses its oldest whole lines; one line in their place counts them,
    // over repeated trims; the newest entries, the caret at the end and the view on it stay.
    void boundedLog() {
        auto box = MakeBox(QStringLiteral("本软件不支持43000波特率\r\n"));
        box->SetLimit(400);
        const QString entry = QStringLiteral("接收: \r\n01 03 02 00 FA 38 07");
        for (int i = 0; i < 200; ++i) {
            box->AppendText(entry + QString::number(i) + u"\r\n"_s);
            box->SetCaretPosition(box->Length());
            QVERIFY(box->Length() <= 400);
        }
        const QStringList lines = box->Text(u"\r\n").split(QStringLiteral("\r\n"));
        const auto dropped = tk86::MonitorLog::DroppedCount(lines.first());
        QVERIFY2(dropped, qPrintable(lines.first()));
        QVERIFY(lines.first().startsWith(u"(已删除较早的 "_s));
        // Every line is either counted by the note or still there: the start line and two a entry.
        QCOMPARE(*dropped + lines.size() - 2, 1 + 2 * 200);
        QCOMPARE(lines.at(lines.size() - 2), QStringLiteral("01 03 02 00 FA 38 07199"));
        QCOMPARE(lines.last(), QString());
        QCOMPARE(box->CaretPosition(), box->Length());
        QCOMPARE(box->verticalScrollBar()->value(), box->verticalScrollBar()->maximum());
        QCOMPARE(box->LineCount(), lines.size());
        // A limit made smaller applies at once; a paste longer than the limit keeps its end; so
        // does a new text.
        box->SetLimit(100);
        QVERIFY(box->Length() <= 100);
        QGuiApplication::clipboard()->setText(QString(300, u'x') + u"end"_s);
        QTest::keySequence(box.get(), QKeySequence::Paste);
        QVERIFY(box->Length() <= 100);
        QVERIFY(box->toPlainText().endsWith(u"xend"_s));
        QCOMPARE(box->CaretPosition(), box->Length());
        box->setPlainText(QString(100, u'\n') + u"last"_s);
        QCOMPARE(box->toPlainText(), u"(已删除较早的 35 行)\n"_s + QString(65, u'\n') + u"last"_s);
    }

    // Lines dropped at the top while the user reads further down leave the view on the text it
    // showed; a view on the dropped lines goes to the top, where the count of them stands.
    void viewKeptWhenTrimmed_data() {
        QTest::addColumn<int>("top");       // the entry scrolled to the top of the view
        QTest::addColumn<QString>("shown"); // the line at the top afterwards
        QTest::newRow("on kept lines") << 60 << "entry 060 0123456789";
        QTest::newRow("on dropped lines") << 5 << "(已删除较早的 ";
    }
    void viewKeptWhenTrimmed() {
        QFETCH(int, top);
        QFETCH(QString, shown);
        auto box = MakeBox(QString());
        box->SetLimit(2000);
        const auto entry = [](int i) {
            return QStringLiteral("entry %1 0123456789\r\n").arg(i, 3, 10, QLatin1Char('0'));
        };
        for (int i = 0; i < 90; ++i)
            box->AppendText(entry(i));
        QVERIFY(!box->toPlainText().startsWith(u"("_s)); // nothing dropped yet
        box->verticalScrollBar()->setValue(top);
        for (int i = 90; i < 110; ++i)
            box->AppendText(entry(i));
        QVERIFY(box->toPlainText().startsWith(u"(已删除较早的 "_s));
        // The caret goes where a click at the view's top left puts it: on the line shown there.
        QTest::mouseClick(box->viewport(), Qt::LeftButton, {}, QPoint(6, 6));
        const QString text = box->toPlainText();
        const qsizetype caret = box->CaretPosition();
        const qsizetype from = caret == 0 ? 0 : text.lastIndexOf(u'\n', caret - 1) + 1;
        QVERIFY2(text.mid(from).startsWith(shown), qPrintable(text.mid(from, 30)));
    }

    // An undo step after the dropped lines moves with its text; one in the dropped lines goes.
    void undoAcrossTheLimit() {
        auto box = MakeBox(QString());
        box->SetLimit(200);
        for (int i = 0; i < 10; ++i)
            box->AppendText(QStringLiteral("entry %1\r\n").arg(i));
        box->SetCaretPosition(0);
        QTest::keyClicks(box.get(), QStringLiteral("early"));
        box->SetCaretPosition(box->Length());
        QTest::keyClicks(box.get(), QStringLiteral("late"));
        box->SetCaretPosition(box->Length() - 2);
        for (int i = 10; i < 25; ++i)
            box->AppendText(QStringLiteral("entry %1\r\n").arg(i));
        QVERIFY(box->toPlainText().startsWith(u"(已删除较早的 "_s));
        QVERIFY(box->toPlainText().contains(u"late"_s));
        QVERIFY(box->IsUndoAvailable());
        QTest::keySequence(box.get(), QKeySequence::Undo);
        QVERIFY(!box->toPlainText().contains(u"late"_s));
        QVERIFY(box->toPlainText().contains(u"entry 9\nentry 10\n"_s));
        QVERIFY(!box->IsUndoAvailable()); // "early" went with its lines
    }

    // A third click soon after a double click, in the same place, selects the whole line.
    void tripleClick_data() {
        QTest::addColumn<int>("pause"); // ms between the double click and the third press
        QTest::addColumn<int>("shift"); // pixels the third press is away from the double click
        QTest::addColumn<QString>("selected");
        const int interval = QGuiApplication::styleHints()->mouseDoubleClickInterval();
        QTest::newRow("quick, in place") << 50 << 0 << "01 03 02 00\n";
        QTest::newRow("too late") << interval + 10 << 0 << "";
        QTest::newRow("too far") << 50 << 4 * QGuiApplication::styleHints()->startDragDistance() << "";
    }
    void tripleClick() {
        QFETCH(int, pause);
        QFETCH(int, shift);
        QFETCH(QString, selected);
        auto box = MakeBox(QStringLiteral("接收: \n01 03 02 00\nlast"));
        QWidget* view = box->viewport();
        const QPoint point = PointOf(*box, 11);
        SendMouse(view, QEvent::MouseButtonPress, point, 1000, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, point, 1050, Qt::NoButton);
        SendMouse(view, QEvent::MouseButtonDblClick, point, 1100, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, point, 1150, Qt::NoButton);
        QCOMPARE(box->SelectedText(), QStringLiteral("02"));
        const QPoint third = point + QPoint(shift, 0);
        SendMouse(view, QEvent::MouseButtonPress, third, 1100 + pause, Qt::LeftButton);
        SendMouse(view, QEvent::MouseButtonRelease, third, 1110 + pause, Qt::NoButton);
        QCOMPARE(box->SelectedText(), selected);
    }

    // Selecting with the pointer held past the top or bottom edge scrolls on, tick after tick,
    // and the selection grows with it; letting go stops it.
    void autoScroll_data() {
        QTest::addColumn<int>("direction"); // -1 past the top, 1 past the bottom
        QTest::newRow("past the top") << -1;
        QTest::newRow("past the bottom") << 1;
    }
    void autoScroll() {
        QFETCH(int, direction);
        tk86::ManualClock clock;
        tk86::SetClock(&clock);
        const auto restore = qScopeGuard([] { tk86::SetClock(nullptr); });
        std::unique_ptr<MonitorBox> box; // goes before its clock
        QString text;
        for (int i = 0; i < 400; ++i)
            text += QStringLiteral("line %1\n").arg(i);
        box = MakeBox(text);
        QWidget* view = box->viewport();
        QScrollBar* bar = box->verticalScrollBar();
        bar->setValue(200);
        const QPoint middle(40, view->height() / 2);
        QTest::mousePress(view, Qt::LeftButton, {}, middle);
        const qsizetype anchor = box->CaretPosition();
        const QPoint outside(40, direction < 0 ? -5 : view->height() + 5);
        QTest::mouseMove(view, outside);
        const int moved = bar->value();
        QVERIFY((moved - 200) * direction >= 1); // a step at once
        clock.Advance(1000);                     // held still
        const int later = bar->value();
        QVERIFY2((later - moved) * direction >= 10, qPrintable(QString::number(later)));
        QCOMPARE(direction < 0 ? box->SelectionEnd() : box->SelectionStart(), anchor);
        QVERIFY(box->SelectedText().count(u'\n') >= 10);
        QTest::mouseRelease(view, Qt::LeftButton, {}, outside);
        clock.Advance(1000);
        QCOMPARE(bar->value(), later);
    }

    // Dragging the selection out carries it as plain text; moved elsewhere it leaves the box (an
    // undoable step), copied or refused it stays. A click on the selection only places the caret.
    void dragOut_data() {
        QTest::addColumn<int>("result");
        QTest::addColumn<QString>("expected");
        QTest::newRow("moved out") << int(Qt::MoveAction) << "01  00";
        QTest::newRow("copied out") << int(Qt::CopyAction) << "01 03 02 00";
        QTest::newRow("refused") << int(Qt::IgnoreAction) << "01 03 02 00";
    }
    void dragOut() {
        QFETCH(int, result);
        QFETCH(QString, expected);
        auto box = MakeBox<DragBox>(QStringLiteral("01 03 02 00"));
        box->result = static_cast<Qt::DropAction>(result);
        QWidget* view = box->viewport();
        const QPoint from = PointOf(*box, 5);
        box->SetSelection(3, 8);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(0, 3 * QGuiApplication::styleHints()->startDragDistance()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from);
        QCOMPARE(box->carried, QStringLiteral("03 02"));
        QVERIFY(box->formats.contains(u"text/plain"_s));
        QCOMPARE(box->toPlainText(), expected);
        box->Undo();
        QCOMPARE(box->toPlainText(), QStringLiteral("01 03 02 00"));

        box->carried.clear();
        box->SetSelection(3, 8);
        QTest::mouseClick(view, Qt::LeftButton, {}, from);
        QVERIFY(box->carried.isEmpty());
        QCOMPARE(box->CaretPosition(), 5);
        QVERIFY(box->SelectedText().isEmpty());
    }

    // The platform's own drag (which nothing takes here) leaves the text and the selection alone.
    void dragOutForReal() {
        // On a desktop a real drag runs until the pointer that a user holds is let go.
        if (QGuiApplication::platformName() != QStringLiteral("offscreen"))
            QSKIP("a real drag on a desktop waits for the user's pointer");
        auto box = MakeBox(QStringLiteral("01 03 02 00"));
        QWidget* view = box->viewport();
        const QPoint from = PointOf(*box, 5);
        box->SetSelection(3, 8);
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(0, 3 * QGuiApplication::styleHints()->startDragDistance()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from);
        QCOMPARE(box->toPlainText(), QStringLiteral("01 03 02 00"));
        QCOMPARE(box->SelectedText(), QStringLiteral("03 02"));
    }

    // Text dropped in lands where it is dropped, selected, and comes out again with one undo;
    // what is not text is refused.
    void dropIn() {
        auto box = MakeBox(QStringLiteral("01 03\n02 00"));
        QCOMPARE(Drop(*box, PointOf(*box, 3), u"AA\r\nBB "_s, Qt::CopyAction), Qt::CopyAction);
        QCOMPARE(box->toPlainText(), QStringLiteral("01 AA\nBB 03\n02 00"));
        QCOMPARE(box->SelectedText(), QStringLiteral("AA\nBB "));
        box->Undo();
        QCOMPARE(box->toPlainText(), QStringLiteral("01 03\n02 00"));
        QMimeData image;
        image.setImageData(QImage(4, 4, QImage::Format_RGB32));
        QDragEnterEvent enter(PointOf(*box, 1), Qt::CopyAction, &image, Qt::LeftButton, {});
        QCoreApplication::sendEvent(box->viewport(), &enter);
        QVERIFY(!enter.isAccepted());
    }

    // Dragged and dropped within the box, the text moves (or with a copy, is doubled) in one undo
    // step; dropped onto itself nothing changes.
    void dragWithin_data() {
        QTest::addColumn<int>("target");
        QTest::addColumn<int>("action");
        QTest::addColumn<QString>("expected");
        QTest::newRow("moved later") << 11 << int(Qt::MoveAction) << "01  0003 02";
        QTest::newRow("moved earlier") << 0 << int(Qt::MoveAction) << "03 0201  00";
        QTest::newRow("copied") << 11 << int(Qt::CopyAction) << "01 03 02 0003 02";
        QTest::newRow("onto itself") << 6 << int(Qt::MoveAction) << "01 03 02 00";
    }
    void dragWithin() {
        QFETCH(int, target);
        QFETCH(int, action);
        QFETCH(QString, expected);
        auto box = MakeBox<DragBox>(QStringLiteral("01 03 02 00"));
        const QPoint at = PointOf(*box, target), from = PointOf(*box, 5);
        box->SetSelection(3, 8);
        box->duringDrag = [&] { return Drop(*box, at, box->carried, static_cast<Qt::DropAction>(action)); };
        QWidget* view = box->viewport();
        QTest::mousePress(view, Qt::LeftButton, {}, from);
        QTest::mouseMove(view, from + QPoint(0, 3 * QGuiApplication::styleHints()->startDragDistance()));
        QTest::mouseRelease(view, Qt::LeftButton, {}, from);
        QCOMPARE(box->toPlainText(), expected);
        box->Undo();
        QCOMPARE(box->toPlainText(), QStringLiteral("01 03 02 00"));
    }
};

QTEST_MAIN(TestMonitorBox)
#include "test_monitorbox.moc"
