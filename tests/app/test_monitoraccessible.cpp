// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor box as a screen reader meets it through Qt's accessibility interfaces: its text,
// caret and selection, the pieces of text a reader asks for, where characters are on screen,
// edits made through the interface (undoable like typing), and the events that tell of changes.
#include "app/monitor/monitoraccessible.h"
#include "app/monitor/monitorbox.h"

#include <QAccessible>
#include <QtTest>

using namespace Qt::StringLiterals;
using tk86::MonitorBox;

namespace {

std::unique_ptr<MonitorBox> MakeBox(const QString& text, int width = 686) {
    auto box = std::make_unique<MonitorBox>();
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPointSizeF(9);
    box->setFont(font);
    box->resize(width, 107);
    box->setPlainText(text);
    box->show();
    return box;
}

QAccessibleTextInterface* TextOf(MonitorBox& box) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&box);
    return iface ? iface->textInterface() : nullptr;
}

// The log as the monitor shows it: headings, frames, a blank line, a start line.
const QString Log =
    u"本软件不支持43000波特率\n发送: \n01 03 00 28 00 01 04 02\n\n接收: \n01 03 02 00 FA 38 07\n"_s;

QString Piece(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType type, int kind) {
    int start = 0, end = 0;
    const QString piece = kind < 0   ? text->textBeforeOffset(offset, type, &start, &end)
                          : kind > 0 ? text->textAfterOffset(offset, type, &start, &end)
                                     : text->textAtOffset(offset, type, &start, &end);
    return QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(piece);
}

// Qt's own reading of the text, done on the whole text at once: the reference for the box's.
QString Reference(QAccessibleTextInterface* text, int offset, QAccessible::TextBoundaryType type, int kind) {
    int start = 0, end = 0;
    const QString piece =
        kind < 0   ? text->QAccessibleTextInterface::textBeforeOffset(offset, type, &start, &end)
        : kind > 0 ? text->QAccessibleTextInterface::textAfterOffset(offset, type, &start, &end)
                   : text->QAccessibleTextInterface::textAtOffset(offset, type, &start, &end);
    return QStringLiteral("%1-%2 %3").arg(start).arg(end).arg(piece);
}

} // namespace

class TestMonitorAccessible : public QObject {
    Q_OBJECT
private slots:
    // The box is an editable multi-line text with both text interfaces.
    void anEditableText() {
        auto box = MakeBox(Log);
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(box.get());
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::EditableText);
        QVERIFY(iface->state().multiLine);
        QVERIFY(iface->state().editable);
        QVERIFY(iface->state().focusable);
        QVERIFY(iface->textInterface());
        QVERIFY(iface->editableTextInterface());
        QCOMPARE(iface->text(QAccessible::Value), Log);
    }

    void textCaretAndSelection() {
        auto box = MakeBox(Log);
        QAccessibleTextInterface* text = TextOf(*box);
        QCOMPARE(text->characterCount(), Log.size());
        QCOMPARE(text->text(0, text->characterCount()), Log);
        QCOMPARE(text->text(15, 19), QStringLiteral("发送: "));
        QCOMPARE(text->text(-5, 2), QStringLiteral("本软"));
        box->SetCaretPosition(17);
        QCOMPARE(text->cursorPosition(), 17);
        QCOMPARE(text->selectionCount(), 0);
        text->setCursorPosition(3);
        QCOMPARE(box->CaretPosition(), 3);
        box->SetSelection(20, 22);
        int start = -1, end = -1;
        QCOMPARE(text->selectionCount(), 1);
        text->selection(0, &start, &end);
        QCOMPARE(QList<int>({start, end}), QList<int>({20, 22}));
        QCOMPARE(text->cursorPosition(), 22);
        text->setSelection(0, 25, 20); // the caret at the start
        QCOMPARE(box->SelectedText(), QStringLiteral("01 03"));
        QCOMPARE(box->CaretPosition(), 20);
        text->removeSelection(0);
        QCOMPARE(text->selectionCount(), 0);
        text->addSelection(0, 3);
        QCOMPARE(box->SelectedText(), QStringLiteral("本软件"));
    }

    // The piece at every offset reads as Qt reads it from the whole text, though the box reads only
    // the line at hand. Qt's own reading never returns at the very end, nor for words in some
    // Chinese text: those are left out (and are why the box has a reading of its own).
    void piecesAsQtReadsThem_data() {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("text");
        const QString hex = u"01 03 00 28 00 01 04 02\n\nFA 38 07\n\n01 03. 02 00\n"_s;
        QTest::newRow("characters") << int(QAccessible::CharBoundary) << Log;
        // Blank lines aside: a run of blanks across line breaks is one piece to Qt, one a line here.
        QTest::newRow("words") << int(QAccessible::WordBoundary)
                               << u"01 03 00 28 00 01 04 02\nFA 38 07\n01 03. 02\n"_s;
        QTest::newRow("sentences") << int(QAccessible::SentenceBoundary) << hex;
        QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary) << Log;
        QTest::newRow("all") << int(QAccessible::NoBoundary) << Log;
    }
    void piecesAsQtReadsThem() {
        QFETCH(int, type);
        QFETCH(QString, text);
        const auto boundary = static_cast<QAccessible::TextBoundaryType>(type);
        auto box = MakeBox(text);
        QAccessibleTextInterface* iface = TextOf(*box);
        for (int offset = 0; offset < text.size(); ++offset)
            QCOMPARE(Piece(iface, offset, boundary, 0), Reference(iface, offset, boundary, 0));
    }

    // Walking on from piece to piece and back again meets the same pieces, which tile the text.
    void walkingThroughPieces_data() {
        QTest::addColumn<int>("type");
        QTest::newRow("characters") << int(QAccessible::CharBoundary);
        QTest::newRow("words") << int(QAccessible::WordBoundary);
        QTest::newRow("sentences") << int(QAccessible::SentenceBoundary);
        QTest::newRow("lines") << int(QAccessible::LineBoundary);
        QTest::newRow("paragraphs") << int(QAccessible::ParagraphBoundary);
    }
    void walkingThroughPieces() {
        QFETCH(int, type);
        const auto boundary = static_cast<QAccessible::TextBoundaryType>(type);
        auto box = MakeBox(Log + u"\U0001F600 e\u0301 end. Next one."_s);
        QAccessibleTextInterface* text = TextOf(*box);
        QStringList forward;
        int start = -1, end = -1;
        forward << text->textAtOffset(0, boundary, &start, &end);
        QCOMPARE(start, 0);
        while (end < text->characterCount()) {
            const int before = end;
            forward << text->textAfterOffset(start, boundary, &start, &end);
            QCOMPARE(start, before);
            QVERIFY(end > start);
        }
        QCOMPARE(forward.join(QString()), text->text(0, text->characterCount()));
        QStringList backward;
        backward << text->textAtOffset(start, boundary, &start, &end);
        while (start > 0)
            backward.prepend(text->textBeforeOffset(start, boundary, &start, &end));
        QCOMPARE(backward, forward);
        QCOMPARE(text->textBeforeOffset(0, boundary, &start, &end), QString());
        QCOMPARE(start, -1);
        QCOMPARE(text->textAfterOffset(text->characterCount() - 1, boundary, &start, &end), QString());
    }

    // A line is a row on screen: the rows of a wrapped line follow one another and make it up.
    void linesAreRows() {
        QString hex;
        for (int i = 0; i < 40; ++i)
            hex += QStringLiteral("%1 ").arg(i, 2, 16, QLatin1Char('0')).toUpper();
        const QString text = u"接收: \n"_s + hex + u"\nlast"_s;
        auto box = MakeBox(text, 200);
        QAccessibleTextInterface* iface = TextOf(*box);
        int start = -1, end = -1;
        QCOMPARE(iface->textAtOffset(2, QAccessible::LineBoundary, &start, &end), u"接收: \n"_s);
        QStringList rows;
        int top = -1;
        for (int offset = 5; offset < 5 + hex.size(); offset = end) {
            rows << iface->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
            QCOMPARE(start, offset);
            box->SetCaretPosition(start);
            QVERIFY(box->cursorRect().top() > top); // each on a row of its own
            top = box->cursorRect().top();
        }
        QVERIFY2(rows.size() >= 3, qPrintable(rows.join(u'|')));
        QCOMPARE(rows.join(QString()), hex + u'\n');
        QCOMPARE(iface->textBeforeOffset(5, QAccessible::LineBoundary, &start, &end), u"接收: \n"_s);
        QCOMPARE(iface->textAfterOffset(text.size() - 1, QAccessible::LineBoundary, &start, &end), QString());
        QCOMPARE(start, -1);
    }

    // A character's place on screen leads back to the character.
    void characterPlaces() {
        auto box = MakeBox(Log);
        QAccessibleTextInterface* text = TextOf(*box);
        for (int offset : {0, 5, 14, 20, 40}) {
            const QRect rect = text->characterRect(offset);
            QVERIFY2(rect.width() > 0 && rect.height() > 0, qPrintable(QString::number(offset)));
            QCOMPARE(text->offsetAtPoint(rect.center() - QPoint(rect.width() / 4, 0)), offset);
        }
        QCOMPARE(text->characterRect(text->characterCount()), QRect());
        QCOMPARE(text->offsetAtPoint(box->viewport()->mapToGlobal(QPoint(-20, -20))), -1);
        // Scrolling to a piece far down brings it into view.
        QString many;
        for (int i = 0; i < 200; ++i)
            many += QStringLiteral("line %1\n").arg(i);
        box->setPlainText(many);
        const int at = static_cast<int>(many.indexOf(u"line 150"));
        text->scrollToSubstring(at, at + 8);
        const QRect shown = text->characterRect(at);
        QVERIFY(box->viewport()->rect().contains(box->viewport()->mapFromGlobal(shown.center())));
    }

    // Edits through the interface change the text as typing does, and are undone as typing is.
    void editing() {
        auto box = MakeBox(u"01 03\n02 00"_s);
        QAccessibleEditableTextInterface* edit =
            QAccessible::queryAccessibleInterface(box.get())->editableTextInterface();
        edit->insertText(5, u" FA\r\n38"_s);
        QCOMPARE(box->toPlainText(), u"01 03 FA\n38\n02 00"_s);
        edit->deleteText(0, 3);
        QCOMPARE(box->toPlainText(), u"03 FA\n38\n02 00"_s);
        edit->replaceText(0, 2, u"06"_s);
        QCOMPARE(box->toPlainText(), u"06 FA\n38\n02 00"_s);
        QCOMPARE(TextOf(*box)->characterCount(), box->toPlainText().size());
        box->Undo();
        box->Undo();
        QCOMPARE(box->toPlainText(), u"01 03 FA\n38\n02 00"_s);
        box->Undo();
        QCOMPARE(box->toPlainText(), u"01 03\n02 00"_s);
    }

    // A reader hears of text added, removed and replaced, with its place, of caret moves and of
    // selections.
    void events_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("expected");
        QTest::newRow("an entry appended") << "append" << u"inserted %1 接收: \n"_s.arg(Log.size());
        QTest::newRow("a selection deleted") << "delete" << u"removed 0 本软件|caret 0"_s;
        QTest::newRow("typed over a selection") << "type" << u"updated 0 本软件 x|caret 1"_s;
        QTest::newRow("the caret moved") << "caret" << u"caret 4"_s;
        QTest::newRow("a selection made") << "select" << u"selected 1-4 caret 4"_s;
        QTest::newRow("nothing without a reader") << "unheard" << QString();
    }
    void events() {
        QFETCH(QString, what);
        QFETCH(QString, expected);
        auto box = MakeBox(Log);
        QStringList heard;
        tk86::SetReaderHook([&](QAccessibleEvent& event) {
            QCOMPARE(event.object(), box.get());
            switch (event.type()) {
            case QAccessible::TextInserted: {
                auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
                heard << QStringLiteral("inserted %1 %2").arg(e.changePosition()).arg(e.textInserted());
                break;
            }
            case QAccessible::TextRemoved: {
                auto& e = static_cast<QAccessibleTextRemoveEvent&>(event);
                heard << QStringLiteral("removed %1 %2").arg(e.changePosition()).arg(e.textRemoved());
                break;
            }
            case QAccessible::TextUpdated: {
                auto& e = static_cast<QAccessibleTextUpdateEvent&>(event);
                heard << QStringLiteral("updated %1 %2 %3")
                             .arg(e.changePosition())
                             .arg(e.textRemoved(), e.textInserted());
                break;
            }
            case QAccessible::TextCaretMoved:
                heard << QStringLiteral("caret %1")
                             .arg(static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition());
                break;
            case QAccessible::TextSelectionChanged: {
                auto& e = static_cast<QAccessibleTextSelectionEvent&>(event);
                heard << QStringLiteral("selected %1-%2 caret %3")
                             .arg(e.selectionStart())
                             .arg(e.selectionEnd())
                             .arg(e.cursorPosition());
                break;
            }
            default:
                break;
            }
        });
        const auto restore = qScopeGuard([] { tk86::SetReaderHook({}); });
        if (what != u"caret") box->SetSelection(0, 3);
        heard.clear();
        if (what == u"append") {
            box->AppendText(u"接收: \r\n"_s);
        } else if (what == u"delete") {
            QTest::keyClick(box.get(), Qt::Key_Delete);
        } else if (what == u"type") {
            QTest::keyClicks(box.get(), u"x"_s);
        } else if (what == u"caret") {
            box->SetCaretPosition(4);
        } else if (what == u"select") {
            box->SetSelection(1, 4);
        } else {
            tk86::SetReaderHook({});
            box->AppendText(u"x"_s);
        }
        QCOMPARE(heard.join(u'|'), expected);
    }
};

QTEST_MAIN(TestMonitorAccessible)
#include "test_monitoraccessible.moc"
