// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitoraccessible.h"

#include "app/monitor/monitorbox.h"

#include <QScrollBar>
#include <QTextBoundaryFinder>

namespace tk86 {

namespace {

// Gives Qt's accessibility layer a text view of a MonitorBox, and carries the box's change events
// the other way. Queries and edits keep no copy of their own: they read the box's log, caret and
// layouts afresh at each call, and edits go back through the box. Reading by pieces rests on
// PieceAt, which finds the unit around an offset; the calls for the piece before or after step
// over its edge and ask again. For events, the box asks ReaderListens before it builds one, then
// hands it to TellReader, which passes it to the hook if one is set and to Qt otherwise.
QAccessibleInterface* MakeInterface(const QString& className, QObject* object) {
    // Qt asks with the object's own class name and then with those of its base classes, so an
    // exact match is enough, and a null leaves other widgets to other factories.
    if (className != QLatin1String(MonitorBox::staticMetaObject.className())) return nullptr;
    auto* box = qobject_cast<MonitorBox*>(object);
    return box ? new MonitorAccessible(box) : nullptr;
}

// Follows Qt's switch for accessibility, which the platform's bridge turns on when a reader starts.
class ReaderObserver : public QAccessible::ActivationObserver {
public:
    // Called on a change only, which is why the state at the start is read separately when the
    // observer is installed.
    void accessibilityActiveChanged(bool active) override { listens = active; }
    bool listens = false;
};

// Qt keeps just the pointer to the observer, so it is a static that stays in place once built.
ReaderObserver& Observer() {
    static ReaderObserver observer;
    return observer;
}

std::function<void(QAccessibleEvent&)>& Hook() {
    static std::function<void(QAccessibleEvent&)> hook;
    return hook;
}

int Offset(qsizetype pos) {
    return static_cast<int>(pos); // the box keeps its log below 2^31 characters
}

} // namespace

void InstallMonitorAccessibility() {
    // The initialiser of a local static runs once, so a second box does not register the factory
    // and the observer again.
    static const bool installed = [] {
        QAccessible::installFactory(MakeInterface);
        Observer().listens = QAccessible::isActive();
        QAccessible::installActivationObserver(&Observer());
        return true;
    }();
    (void)installed;
}

// A hook counts as a listener even while Qt's own accessibility is off, so events are built for it
// too.
bool ReaderListens() {
    return Observer().listens || Hook();
}

// The box builds its events on the stack, so a hook must copy what it wants to keep before it
// returns.
void TellReader(QAccessibleEvent& event) {
    if (Hook())
        Hook()(event);
    else
        QAccessible::updateAccessibility(&event);
}

void SetReaderHook(std::function<void(QAccessibleEvent&)> hook) {
    Hook() = std::move(hook);
}

MonitorAccessible::MonitorAccessible(MonitorBox* box) : QAccessibleWidget(box, QAccessible::EditableText) {}

// The cast holds because the constructor takes nothing but a MonitorBox.
MonitorBox* MonitorAccessible::Box() const {
    return static_cast<MonitorBox*>(widget());
}

// Each cast moves the pointer to the right base within the object. The caller gets a bare void*,
// so returning this unconverted would make it call through the wrong table.
void* MonitorAccessible::interface_cast(QAccessible::InterfaceType type) {
    if (type == QAccessible::TextInterface) return static_cast<QAccessibleTextInterface*>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface*>(this);
    return QAccessibleWidget::interface_cast(type);
}

QAccessible::State MonitorAccessible::state() const {
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.multiLine = true;
    state.selectableText = true;
    return state;
}

QString MonitorAccessible::text(QAccessible::Text t) const {
    if (t == QAccessible::Value) return Box()->toPlainText();
    return QAccessibleWidget::text(t);
}

// Both offsets are set to 0 first, so that they are defined for an index other than 0 and when
// nothing is selected.
void MonitorAccessible::selection(int selectionIndex, int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !Box()->HasSelection()) return;
    *startOffset = Offset(Box()->SelectionStart());
    *endOffset = Offset(Box()->SelectionEnd());
}

int MonitorAccessible::selectionCount() const {
    return Box()->HasSelection() ? 1 : 0;
}

void MonitorAccessible::addSelection(int startOffset, int endOffset) {
    setSelection(0, startOffset, endOffset); // one selection at most, as in every text box
}

// Setting the caret where it already stands drops the anchor onto it: anchor 3 and caret 9 both
// become 9. The text stays as it is.
void MonitorAccessible::removeSelection(int selectionIndex) {
    if (selectionIndex == 0) Box()->SetCaretPosition(Box()->CaretPosition());
}

// The start becomes the anchor and the end the caret, so a start after the end makes a selection
// with the caret at its front. The box clamps both.
void MonitorAccessible::setSelection(int selectionIndex, int startOffset, int endOffset) {
    if (selectionIndex == 0) Box()->SetSelection(startOffset, endOffset);
}

int MonitorAccessible::cursorPosition() const {
    return Offset(Box()->CaretPosition());
}

void MonitorAccessible::setCursorPosition(int position) {
    Box()->SetCaretPosition(position);
}

// The end is clamped against the clamped start, so the length is never negative. In a log of 10
// characters, 8 to 50 reads the last two and 7 to 3 reads nothing.
QString MonitorAccessible::text(int startOffset, int endOffset) const {
    const qsizetype from = std::clamp<qsizetype>(startOffset, 0, Box()->Length());
    const qsizetype to = std::clamp<qsizetype>(endOffset, from, Box()->Length());
    return Box()->log_.Mid(from, to - from);
}

int MonitorAccessible::characterCount() const {
    return Offset(Box()->Length());
}

// The offset must lie between 0 and the log's length; the callers check that. Except for
// NoBoundary, the piece is taken from the offset's own line.
std::pair<qsizetype, qsizetype> MonitorAccessible::PieceAt(qsizetype offset,
                                                           QAccessible::TextBoundaryType type) const {
    MonitorBox* box = Box();
    const MonitorLog& log = box->log_;
    const int line = log.LineOf(offset);
    const qsizetype start = log.LineStart(line), end = log.LineEndWithBreak(line);
    switch (type) {
    case QAccessible::NoBoundary:
        return {0, log.Length()};
    case QAccessible::ParagraphBoundary:
        return {start, end};
    case QAccessible::LineBoundary: {
        const qsizetype rowStart = box->Moved(MonitorBox::Move::RowStart, offset);
        const QTextLayout& layout = box->LayoutOf(line);
        const QTextLine row = layout.lineForTextPosition(static_cast<int>(offset - start));
        // The last row takes the line break with it, and an earlier one ends where the next
        // begins. For a line at 100 with rows of 40 and 20 characters and a break of one, offset
        // 110 gives [100, 140) and offset 150 gives [140, 161).
        const bool lastRow = row.lineNumber() + 1 >= layout.lineCount();
        return {rowStart, lastRow ? end : start + row.textStart() + row.textLength()};
    }
    default:
        break;
    }
    // Characters, words and sentences never span a line break, so the line alone is searched.
    const QTextBoundaryFinder::BoundaryType kind =
        type == QAccessible::CharBoundary   ? QTextBoundaryFinder::Grapheme
        : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                            : QTextBoundaryFinder::Sentence;
    const QString text = log.Mid(start, end - start);
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset - start);
    // A word or sentence finder also stops at boundaries that neither start nor end an item; those
    // are passed over. Graphemes take every boundary.
    const auto marks = QTextBoundaryFinder::StartOfItem | QTextBoundaryFinder::EndOfItem;
    const bool items = kind != QTextBoundaryFinder::Grapheme;
    // As a cursor moves by words: from the boundary that starts or ends an item to the next such.
    while (finder.position() > 0 &&
           !(finder.isAtBoundary() && (!items || (finder.boundaryReasons() & marks))))
        finder.toPreviousBoundary();
    // In "ab cd", offset 1 steps back to 0 and gives "ab". Offset 2 already ends an item, so it
    // stays and gives the space up to 3.
    const qsizetype from = finder.position();
    while (finder.toNextBoundary() >= 0 && finder.position() < text.size())
        if (!items || (finder.boundaryReasons() & marks)) break;
    // The finder's position turns to -1 when there is no boundary left; the piece then ends with
    // the line.
    const qsizetype to = finder.position() < 0 ? text.size() : finder.position();
    return {start + from, start + to};
}

// The text is read from the very offsets reported, so the two cannot differ.
QString MonitorAccessible::Piece(std::pair<qsizetype, qsizetype> piece, int* startOffset,
                                 int* endOffset) const {
    *startOffset = Offset(piece.first);
    *endOffset = Offset(piece.second);
    return text(*startOffset, *endOffset);
}

QString MonitorAccessible::textAtOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                        int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const qsizetype length = Box()->Length();
    // An offset equal to the length is allowed, as the caret can stand after the last character.
    // No character is there, though, so the next check turns that kind away.
    if (offset < 0 || offset > length || length == 0) return {};
    if (offset == length && boundaryType == QAccessible::CharBoundary) return {};
    return Piece(PieceAt(offset, boundaryType), startOffset, endOffset);
}

QString MonitorAccessible::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                            int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const qsizetype length = Box()->Length();
    if (offset < 0 || offset > length || length == 0 || boundaryType == QAccessible::NoBoundary) return {};
    // Finds where the piece around the offset starts, then takes the one holding the character
    // before. In "ab cd" by words, offset 4 lies in [3, 5), so the answer is the space at [2, 3).
    // At the very end of the log, the piece that ends there is the one before.
    const qsizetype start = offset == length ? length : PieceAt(offset, boundaryType).first;
    if (start <= 0) return {};
    return Piece(PieceAt(start - 1, boundaryType), startOffset, endOffset);
}

QString MonitorAccessible::textAfterOffset(int offset, QAccessible::TextBoundaryType boundaryType,
                                           int* startOffset, int* endOffset) const {
    *startOffset = *endOffset = -1;
    const qsizetype length = Box()->Length();
    if (offset < 0 || offset >= length || boundaryType == QAccessible::NoBoundary) return {};
    // The end is exclusive, so it is already the first offset of the next piece.
    const qsizetype end = PieceAt(offset, boundaryType).second;
    if (end >= length) return {};
    return Piece(PieceAt(end, boundaryType), startOffset, endOffset);
}

QRect MonitorAccessible::characterRect(int offset) const {
    MonitorBox* box = Box();
    if (offset < 0 || offset >= box->Length()) return {};
    const QRect at = box->CaretRectAt(offset);
    const int line = box->log_.LineOf(offset);
    const qsizetype start = box->log_.LineStart(line);
    const QTextLayout& layout = box->LayoutOf(line);
    const int in = static_cast<int>(offset - start);
    const QTextLine row = layout.lineForTextPosition(in);
    // The width runs to the next cursor position, so a character made of several code units is
    // measured whole. A line break has no glyph and gets the width of a space.
    const int width = offset < start + box->log_.LineLength(line)
                          ? static_cast<int>(row.cursorToX(layout.nextCursorPosition(in)) - row.cursorToX(in))
                          : box->fontMetrics().horizontalAdvance(u' ');
    // In right-to-left text the next position lies to the left and the difference is negative; at
    // least one pixel is kept so that the rectangle is not empty.
    const QRect local(at.topLeft(), QSize(std::max(1, width), at.height()));
    return QRect(box->viewport()->mapToGlobal(local.topLeft()), local.size());
}

int MonitorAccessible::offsetAtPoint(const QPoint& point) const {
    MonitorBox* box = Box();
    const QPoint local = box->viewport()->mapFromGlobal(point);
    // PositionAt finds the nearest position for a point anywhere, so a point outside has to be
    // turned away first.
    if (!box->viewport()->rect().contains(local)) return -1;
    return Offset(box->PositionAt(local));
}

void MonitorAccessible::scrollToSubstring(int startIndex, int endIndex) {
    MonitorBox* box = Box();
    // The start comes last so that it wins when the range does not fit. With 10 visible rows, the
    // view at 0 and a range from row 5 to row 30, the end moves the view to 21 and the start
    // brings it back to 5.
    box->EnsureVisible(std::clamp<qsizetype>(endIndex, 0, box->Length()));
    box->EnsureVisible(std::clamp<qsizetype>(startIndex, 0, box->Length()));
}

QString MonitorAccessible::attributes(int, int* startOffset, int* endOffset) const {
    *startOffset = 0; // plain text: one run without attributes
    *endOffset = characterCount();
    return {};
}

void MonitorAccessible::deleteText(int startOffset, int endOffset) {
    replaceText(startOffset, endOffset, {});
}

void MonitorAccessible::insertText(int offset, const QString& text) {
    replaceText(offset, offset, text);
}

// UserEdit clamps the range and records the undo step. The end it returns is not used: the caret
// is not put after the new text but only follows the change.
void MonitorAccessible::replaceText(int startOffset, int endOffset, const QString& text) {
    Box()->UserEdit(startOffset, endOffset, text);
}

} // namespace tk86
