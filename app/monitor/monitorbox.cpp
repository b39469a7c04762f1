// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/monitor/monitorbox.h"

#include "app/monitor/glyphsheet.h"
#include "app/monitor/monitoraccessible.h"
#include "app/monitor/rowglyphs.h"
#include "platform/clock.h"
#include "platform/timer.h"

#include <QAccessible>
#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyleHints>
#include <QStyleOptionSlider>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace tk86 {

namespace {
// Holds, edits and paints a plain-text log with a caret, a selection, undo and a size limit. The
// user's edits enter at UserEdit, which records an undo step and calls Replace; AppendText calls
// Replace directly and so leaves no step. Replace changes the text through ReplaceUnbounded, which
// keeps the log, its rows, the caches and the caret in step, and then drops text from the front if
// the limit is passed. Positions are offsets into the whole log, while the scroll bar counts rows.
// Layouts, reaches and inks are cached by line number, so a change drops them from its line on,
// and each painting drops those out of view.
constexpr qreal Margin = 4; // around the text, as a text document keeps it
constexpr int AutoScrollMs = 50;
// How far the log comes down when it passes its limit: far enough that a log growing at its end
// drops lines once in a long while, not at every entry.
constexpr qsizetype TrimToEighths = 7;

// The box's scroll bar: its range grows with every entry, but it is drawn again only when that
// changes what it shows (the slider, or an end reached or left). Otherwise every entry would repaint
// the bar and everything behind it. A change is looked at once the box has done all it does in one
// pass of the event loop: an entry sets the range first and the value after it, and only the two
// together leave the slider where it was.
class ScrollBar : public QScrollBar {
public:
    ScrollBar() : QScrollBar(Qt::Vertical) {}

protected:
    // The base version is not called, as it would repaint at each change. However many changes
    // come in one pass, the flag lets one check through.
    void sliderChange(SliderChange) override {
        if (checkPending_) return;
        checkPending_ = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                checkPending_ = false;
                if (Now() != painted_) update();
            },
            Qt::QueuedConnection);
    }
    // Remembers what is now on screen, which the queued check compares with.
    void paintEvent(QPaintEvent* event) override {
        QScrollBar::paintEvent(event);
        painted_ = Now();
    }

private:
    struct Shown {
        QRect slider;
        bool atMinimum = false, atMaximum = false, down = false;
        bool operator==(const Shown&) const = default;
    };
    // The slider is measured in whole pixels by the style, so one more row in a range of thousands
    // usually gives the same rectangle and no repaint.
    Shown Now() const {
        QStyleOptionSlider option;
        initStyleOption(&option);
        return {style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, this),
                value() == minimum(), value() == maximum(), isSliderDown()};
    }
    Shown painted_;
    bool checkPending_ = false;
};
} // namespace

// One row of the key table; select keeps the anchor where it is, so that the move extends the
// selection.
struct MonitorBox::KeyMove {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

// keyPressEvent takes the first entry that matches. What keys an entry stands for is up to the
// platform.
const MonitorBox::KeyMove MonitorBox::KeyMoves[] = {
    {QKeySequence::MoveToNextChar, Move::NextChar, false},
    {QKeySequence::SelectNextChar, Move::NextChar, true},
    {QKeySequence::MoveToPreviousChar, Move::PrevChar, false},
    {QKeySequence::SelectPreviousChar, Move::PrevChar, true},
    {QKeySequence::MoveToNextWord, Move::NextWord, false},
    {QKeySequence::SelectNextWord, Move::NextWord, true},
    {QKeySequence::MoveToPreviousWord, Move::PrevWord, false},
    {QKeySequence::SelectPreviousWord, Move::PrevWord, true},
    {QKeySequence::MoveToStartOfLine, Move::RowStart, false},
    {QKeySequence::SelectStartOfLine, Move::RowStart, true},
    {QKeySequence::MoveToEndOfLine, Move::RowEnd, false},
    {QKeySequence::SelectEndOfLine, Move::RowEnd, true},
    {QKeySequence::MoveToNextLine, Move::Down, false},
    {QKeySequence::SelectNextLine, Move::Down, true},
    {QKeySequence::MoveToPreviousLine, Move::Up, false},
    {QKeySequence::SelectPreviousLine, Move::Up, true},
    {QKeySequence::MoveToNextPage, Move::PageDown, false},
    {QKeySequence::SelectNextPage, Move::PageDown, true},
    {QKeySequence::MoveToPreviousPage, Move::PageUp, false},
    {QKeySequence::SelectPreviousPage, Move::PageUp, true},
    {QKeySequence::MoveToStartOfDocument, Move::Start, false},
    {QKeySequence::SelectStartOfDocument, Move::Start, true},
    {QKeySequence::MoveToEndOfDocument, Move::End, false},
    {QKeySequence::SelectEndOfDocument, Move::End, true},
};

MonitorBox::MonitorBox(QWidget* parent)
    : QAbstractScrollArea(parent), glyphSheet_(std::make_unique<GlyphSheet>()),
      rowGlyphs_(std::make_unique<RowGlyphs>()), autoScroll_(CreateTimer(this)) {
    InstallMonitorAccessibility();
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBar(new ScrollBar);
    // A bar that is always there keeps the viewport's width, and so the wrapping, independent of
    // the log's length. UpdateScrollBar relies on it too when it silences the bar.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    autoScroll_->SetInterval(AutoScrollMs);
    connect(autoScroll_, &Timer::Tick, this, &MonitorBox::AutoScroll);
    // The undo store gets the same bound as the log; SetLimit keeps the two equal.
    undo_.SetCapacity(limit_);
    // Gives the rows their font and width, which everything that measures or places text needs.
    Reformat();
}

// Defined here, where the headers of GlyphSheet and RowGlyphs are included: the unique_ptr members
// need the full types to destroy them.
MonitorBox::~MonitorBox() = default;

void MonitorBox::setPlainText(const QString& text) {
    // A new text starts from fresh storage, so a long log cleared gives its memory back.
    const qsizetype removed = Length();
    // Of a text that is too long the end is kept, as the newest entries are there. The view is cut
    // before it is stored.
    log_.SetText(QStringView(text).right(MaxLimit));
    layouts_.clear();
    reaches_.clear();
    inks_.clear();
    rows_.Rebuild(log_);
    caret_ = anchor_ = 0;
    column_ = -1;
    // The recorded steps hold offsets into the old text and would change the wrong places in the
    // new one.
    undo_.Clear();
    UpdateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit contentsChange(0, removed, Length());
    if (ReaderListens()) {
        QAccessibleTextUpdateEvent update(this, 0, QString(), log_.Text(u"\n"));
        TellReader(update);
    }
    // The text was cut to MaxLimit only, and the limit set may be lower. No position needs
    // following here, so a throwaway one is passed.
    qsizetype none = 0;
    KeepWithinLimit(none);
}

// Text added at the end moves nothing before it, so the offsets in recorded undo steps stay right
// unless the limit then trims the log.
void MonitorBox::AppendText(QStringView text) {
    Replace(Length(), Length(), text);
}

void MonitorBox::SetGlyphSheet(bool on) {
    useGlyphSheet_ = on;
}

// A lower limit trims the log at once instead of waiting for the next entry.
void MonitorBox::SetLimit(qsizetype characters) {
    limit_ = std::clamp<qsizetype>(characters, 64, MaxLimit);
    undo_.SetCapacity(limit_);
    qsizetype none = 0;
    KeepWithinLimit(none);
}

void MonitorBox::SetCaretPosition(qsizetype pos) {
    MoveCaret(pos, false);
}

// The anchor is set first because MoveCaret then keeps it and moves only the caret. Either of the
// two may be the larger.
void MonitorBox::SetSelection(qsizetype anchor, qsizetype caret) {
    anchor_ = std::clamp<qsizetype>(anchor, 0, Length());
    MoveCaret(caret, true);
    OfferSelection();
}

QString MonitorBox::SelectedText() const {
    return log_.Mid(SelectionStart(), SelectionEnd() - SelectionStart());
}

// Does not go through MoveCaret, which would scroll the view to the end of the log.
void MonitorBox::SelectAll() {
    anchor_ = 0;
    caret_ = Length();
    RestartBlink();
    viewport()->update();
    NotifyCaret();
    OfferSelection();
}

// Returns the offset just past the new text, corrected if the trim moved it. That end is counted
// from the argument as given, so from must already lie within the log.
qsizetype MonitorBox::Replace(qsizetype from, qsizetype to, QStringView text) {
    // Never more than the log can ever hold, so that lines and rows stay far below 2^31.
    text = text.right(MaxLimit);
    qsizetype end = from + ReplaceUnbounded(from, to, text);
    KeepWithinLimit(end);
    return end;
}

// Changes the text without looking at the limit and returns how many characters came in. Steps
// that must not be interrupted by a trim, such as undo and the trim itself, call it directly.
qsizetype MonitorBox::ReplaceUnbounded(qsizetype from, qsizetype to, QStringView text) {
    from = std::clamp<qsizetype>(from, 0, Length());
    to = std::clamp<qsizetype>(to, from, Length());
    const qsizetype before = Length();
    const bool tellReader = ReaderListens();
    // Copied before the removal, as the log no longer has it afterwards, and only when somebody
    // listens.
    const QString removedText = tellReader ? log_.Mid(from, to - from) : QString();
    const int changedLine = log_.LineOf(from);
    if (to > from) {
        // The rows take in the removal before the insertion is made, since each change describes
        // the log as it stands right after it.
        const auto change = log_.Remove(from, to - from);
        DropLayoutsFrom(change.line);
        rows_.Update(log_, change);
    }
    if (!text.isEmpty()) {
        const auto change = log_.Insert(from, text);
        DropLayoutsFrom(change.line);
        rows_.Update(log_, change);
    }
    // Measured on the log and not on the text passed in, so the offsets hold even if the log
    // stores line breaks in fewer characters. From 100 characters with 10 removed to 95 now, 5
    // were added.
    const qsizetype removed = to - from, added = Length() - before + removed;
    // Positions inside the removed part fall back to its start and those at or after its end
    // shift. Replacing 10 to 20 by 5 characters turns 15 into 10 and 30 into 25. A position at the
    // start itself stays, so an entry appended does not drag a caret at the end along, and a
    // caller who wants it after the text moves it.
    const auto follow = [&](qsizetype& p) {
        if (p > from) p = p < to ? from : p - removed + added;
    };
    for (qsizetype* p : {&caret_, &anchor_, &dragFrom_, &dragTo_})
        follow(*p);
    UpdateFromLine(changedLine);
    UpdateScrollBar();
    // Sent once the rows, the caret and the scroll bar fit the new text, so that a receiver can
    // ask the box about it.
    emit contentsChange(from, removed, added);
    if (tellReader) {
        const QString addedText = log_.Mid(from, added);
        const int at = static_cast<int>(from);
        if (removed > 0 && added > 0) {
            QAccessibleTextUpdateEvent event(this, at, removedText, addedText);
            TellReader(event);
        } else if (removed > 0) {
            QAccessibleTextRemoveEvent event(this, at, removedText);
            TellReader(event);
        } else if (added > 0) {
            QAccessibleTextInsertEvent event(this, at, addedText);
            TellReader(event);
        }
    }
    return added;
}

// Replaces the front of the log by a note when it is too long; tracked is a caller's offset that
// is carried along. With a limit of 800, the log is asked to come down to 700.
void MonitorBox::KeepWithinLimit(qsizetype& tracked) {
    const auto trim = log_.TrimFor(limit_, limit_ / 8 * TrimToEighths);
    if (!trim) return;
    // The view stays on the same text when that text stays.
    QScrollBar* bar = verticalScrollBar();
    // These are read before the change: the line numbers shift with it, and the new range may
    // already pull the bar's value down.
    const int keptLine = log_.LineOf(trim->end);
    const int oldFirstKept = rows_.FirstRow(keptLine), oldValue = bar->value();
    const qsizetype added = ReplaceUnbounded(0, trim->end, trim->note);
    const int newFirstKept = rows_.FirstRow(log_.LineOf(added));
    // If the first line kept was at row 100 and is now at row 1, a view at row 130 goes to 31. A
    // view within the dropped text goes to the top.
    bar->setValue(oldValue >= oldFirstKept ? oldValue - oldFirstKept + newFirstKept : 0);
    // With 100 characters dropped and a note of 10, offset 150 becomes 60, while offset 40 was in
    // the dropped text and lands just after the note.
    tracked = tracked >= trim->end ? tracked - trim->end + added : added;
    // The drop position is not among those ReplaceUnbounded moves, so it is shifted here; a
    // negative one means there is none.
    if (dropCaret_ >= 0) dropCaret_ = std::max<qsizetype>(0, dropCaret_ - trim->end + added);
    undo_.TextDroppedBefore(trim->end, added);
}

// The way in for what the user changes. The returned end lets the caller place the caret after the
// new text.
qsizetype MonitorBox::UserEdit(qsizetype from, qsizetype to, QStringView text, MonitorUndo::Kind kind) {
    from = std::clamp<qsizetype>(from, 0, Length());
    to = std::clamp<qsizetype>(to, from, Length());
    // The same cut as in Replace, made before recording. The step must hold exactly what goes into
    // the log, as undo removes as many characters as the recorded text has; line breaks are
    // normalised first for the same reason.
    text = text.right(MaxLimit);
    // Recorded first, so that lines dropped by this very edit move or drop the step with the rest.
    QString inserted = text.contains(u'\r') ? MonitorLog::Normalized(text) : text.toString();
    undo_.Record({from, log_.Mid(from, to - from), inserted}, kind);
    return Replace(from, to, inserted);
}

void MonitorBox::Undo() {
    if (!undo_.CanUndo()) return;
    ApplyStep(undo_.TakeUndo(), true);
}

void MonitorBox::Redo() {
    if (!undo_.CanRedo()) return;
    ApplyStep(undo_.TakeRedo(), false);
}

// Redo puts the inserted text in place of the removed, and undo the other way round. The edits go
// straight to ReplaceUnbounded, because a trim between two of them would shift the offsets of
// those still to come; the limit is applied once at the end.
void MonitorBox::ApplyStep(const MonitorUndo::Step& step, bool undo) {
    qsizetype end = 0;
    const auto apply = [&](const MonitorUndo::Edit& edit) {
        const QString& gone = undo ? edit.inserted : edit.removed;
        const QString& back = undo ? edit.removed : edit.inserted;
        end = edit.at + ReplaceUnbounded(edit.at, edit.at + gone.size(), back);
    };
    // Each offset holds for the text as the edits before it left it, so undo walks backwards. If
    // "ab" went in at 0 and then "c" at 2, the "c" has to go first.
    if (undo)
        std::for_each(step.rbegin(), step.rend(), apply);
    else
        std::for_each(step.begin(), step.end(), apply);
    KeepWithinLimit(end);
    MoveCaret(end, false);
}

// Lines before the changed one keep their numbers and contents, so their entries stay good. From
// it on a number may now mean another line.
void MonitorBox::DropLayoutsFrom(int line) {
    layouts_.erase(layouts_.lower_bound(line), layouts_.end());
    reaches_.erase(reaches_.lower_bound(line), reaches_.end());
    inks_.erase(inks_.lower_bound(line), inks_.end());
}

// Replaces the selection if there is one, as one undo step, and puts the caret after the text.
void MonitorBox::InsertAtCaret(QStringView text, MonitorUndo::Kind kind) {
    MoveCaret(UserEdit(SelectionStart(), SelectionEnd(), text, kind), false);
}

void MonitorBox::DeleteSelection(MonitorUndo::Kind kind) {
    if (!HasSelection()) return;
    MoveCaret(UserEdit(SelectionStart(), SelectionEnd(), {}, kind), false);
}

// Every ordinary caret move ends here: it clamps, scrolls, redraws and tells reader and input
// method. Without keepAnchor the selection collapses; without keepColumn the column remembered for
// vertical moves is forgotten.
void MonitorBox::MoveCaret(qsizetype pos, bool keepAnchor, bool keepColumn) {
    const qsizetype oldCaret = caret_, oldAnchor = anchor_;
    // Where the caret was drawn, before the view moves (a scroll moves what is marked with it).
    if (caretShown_) viewport()->update(CaretRectAt(caret_).adjusted(-1, 0, 1, 0));
    caret_ = std::clamp<qsizetype>(pos, 0, Length());
    if (!keepAnchor) anchor_ = caret_;
    if (!keepColumn) column_ = -1;
    // Has to come before the new caret is marked for drawing, as its rectangle depends on where
    // the view stands.
    EnsureVisible(caret_);
    RestartBlink();
    // A selection made, moved or dropped is drawn anew; a caret alone only where it is.
    if (oldAnchor != oldCaret || anchor_ != caret_)
        viewport()->update();
    else if (caretShown_ && caret_ != oldCaret)
        viewport()->update(CaretRectAt(caret_).adjusted(-1, 0, 1, 0));
    NotifyCaret();
    // The input method then fetches the new values through inputMethodQuery.
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition);
}

// Qt's events want a non-const object, hence the cast; nothing in the box is changed here.
void MonitorBox::NotifyCaret() const {
    if (!ReaderListens()) return;
    auto* self = const_cast<MonitorBox*>(this);
    if (HasSelection()) {
        QAccessibleTextSelectionEvent selection(self, static_cast<int>(SelectionStart()),
                                                static_cast<int>(SelectionEnd()));
        // The event puts the cursor at the end of the selection by itself, which is wrong for one
        // made backwards, where the caret is at the start.
        selection.setCursorPosition(static_cast<int>(caret_));
        TellReader(selection);
    } else {
        QAccessibleTextCursorEvent cursor(self, static_cast<int>(caret_));
        TellReader(cursor);
    }
}

// Computes where a move leads without setting the caret, though a page move does scroll the view.
// At the ends of the log the result may be -1 or one past the length, which MoveCaret and UserEdit
// clamp.
qsizetype MonitorBox::Moved(Move move, qsizetype pos) {
    const int line = log_.LineOf(pos);
    const qsizetype start = log_.LineStart(line), length = log_.LineLength(line);
    const int at = static_cast<int>(pos - start);
    switch (move) {
    // Within a line the layout decides, so a surrogate pair or a combined character is passed as
    // one. At the line's end, one more position steps over the break.
    case Move::NextChar:
        return at < length ? start + LayoutOf(line).nextCursorPosition(at) : pos + 1;
    case Move::PrevChar:
        return at > 0 ? start + LayoutOf(line).previousCursorPosition(at) : pos - 1;
    case Move::NextWord:
        return at < length ? start + LayoutOf(line).nextCursorPosition(at, QTextLayout::SkipWords) : pos + 1;
    case Move::PrevWord:
        return at > 0 ? start + LayoutOf(line).previousCursorPosition(at, QTextLayout::SkipWords) : pos - 1;
    case Move::RowStart:
        return start + LayoutOf(line).lineForTextPosition(at).textStart();
    case Move::RowEnd: {
        const QTextLayout& layout = LayoutOf(line);
        const QTextLine row = layout.lineForTextPosition(at);
        // A wrapped row from 0 with 12 characters, the last a space, gives 11. Position 12 would
        // already be the start of the next row.
        int end = row.textStart() + row.textLength();
        // A wrapped row ends before the space it broke at, so the caret stays on that row.
        if (row.lineNumber() + 1 < layout.lineCount() && end > row.textStart() &&
            log_.Line(line)[end - 1].isSpace())
            --end;
        return start + end;
    }
    case Move::Up:
        return VerticalMove(pos, -1);
    case Move::Down:
        return VerticalMove(pos, 1);
    case Move::PageUp:
    case Move::PageDown: {
        const int rows = move == Move::PageUp ? -VisibleRows() : VisibleRows();
        // The view moves by the same number of rows as the caret, so the caret keeps its height on
        // screen while there is room to scroll.
        verticalScrollBar()->setValue(verticalScrollBar()->value() + rows);
        return VerticalMove(pos, rows);
    }
    case Move::Start:
        return 0;
    case Move::End:
        return Length();
    }
    return pos;
}

// Moves by rows on screen, not by lines of the log. Past the first row it goes to the start of the
// log, past the last to its end.
qsizetype MonitorBox::VerticalMove(qsizetype pos, int rows) {
    const int line = log_.LineOf(pos);
    const int at = static_cast<int>(pos - log_.LineStart(line));
    // The horizontal place is taken at the first of a run of vertical moves and kept through it,
    // so passing a short row does not pull the caret left for good. MoveCaret resets it to -1 at
    // any other move.
    if (column_ < 0) column_ = LayoutOf(line).lineForTextPosition(at).cursorToX(at);
    const int target = RowOf(pos) + rows;
    if (target < 0) return 0;
    if (target >= rows_.Total()) return Length();
    return PositionAtRow(target, column_);
}

// On a boundary the position itself is returned. In "ab cd", 4 gives 3, while 2 stays 2.
qsizetype MonitorBox::WordStart(qsizetype pos) const {
    const int line = log_.LineOf(pos);
    const qsizetype start = log_.LineStart(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, log_.Line(line));
    words.setPosition(pos - start);
    if (words.isAtBoundary()) return pos;
    const qsizetype before = words.toPreviousBoundary();
    return before < 0 ? start : start + before;
}

// Looks strictly after the position, so together with WordStart the space in "ab cd" at 2 gives
// the range from 2 to 3.
qsizetype MonitorBox::WordEnd(qsizetype pos) const {
    const int line = log_.LineOf(pos);
    const qsizetype start = log_.LineStart(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, log_.Line(line));
    words.setPosition(pos - start);
    const qsizetype after = words.toNextBoundary();
    return after < 0 ? start + log_.LineLength(line) : start + after;
}

void MonitorBox::Copy() const {
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void MonitorBox::Cut() {
    Copy();
    DeleteSelection();
}

// An empty or non-text clipboard leaves the selection alone instead of deleting it.
void MonitorBox::Paste(QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty()) InsertAtCaret(text);
}

// For platforms with a selection clipboard, such as X11. An empty selection is not offered, so
// what was there before stays available.
void MonitorBox::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

// Makes the line's layout on first use and keeps it, even from const methods. The reference is
// good until the line is dropped from the cache, by a change at or above it, a new format or the
// end of a painting.
QTextLayout& MonitorBox::LayoutOf(int line) const {
    auto& slot = layouts_[line];
    if (!slot) {
        const qsizetype start = log_.LineStart(line);
        // Text still being composed is not in the log; it is laid out within the caret's line
        // only, at the caret's place there, and -1 stands for none.
        const bool hasPreedit =
            !preedit_.isEmpty() && caret_ >= start && caret_ <= start + log_.LineLength(line);
        slot = rows_.Layout(log_.Line(line), hasPreedit ? static_cast<int>(caret_ - start) : -1, preedit_);
    }
    return *slot;
}

// A line of one row needs no layout, which spares making one for most short entries.
int MonitorBox::RowOf(qsizetype pos) const {
    const int line = log_.LineOf(pos);
    if (rows_.RowsOf(line) == 1) return rows_.FirstRow(line);
    const QTextLine row = LayoutOf(line).lineForTextPosition(static_cast<int>(pos - log_.LineStart(line)));
    // The layout may include composed text and then have more rows than were counted from the log,
    // so the row is held within the counted ones.
    return rows_.FirstRow(line) + std::min(std::max(0, row.lineNumber()), rows_.RowsOf(line) - 1);
}

// The x is measured from the text's left edge, without the margin. The result is clamped to the
// line because composed text can make its layout longer than the line.
qsizetype MonitorBox::PositionAtRow(int row, qreal x) const {
    row = std::clamp(row, 0, rows_.Total() - 1);
    const int line = rows_.LineOfRow(row);
    const QTextLayout& layout = LayoutOf(line);
    const int sub = std::min(row - rows_.FirstRow(line), layout.lineCount() - 1);
    const int at = layout.lineAt(sub).xToCursor(x);
    return log_.LineStart(line) + std::clamp<qsizetype>(at, 0, log_.LineLength(line));
}

// The reverse of RowTop. With rows 15 high and the view at row 2, y = 40 gives (40 - 4 + 30) / 15
// = 4.4 and so row 4, which is drawn from 34 to 49.
qsizetype MonitorBox::PositionAt(QPointF point) const {
    const int row = static_cast<int>(
        std::floor((point.y() - Margin + ViewTop(verticalScrollBar()->value())) / rows_.RowHeight()));
    return PositionAtRow(row, point.x() - Margin);
}

// Rows 15.6 high put the view at row 3 at 46.8, rounded to 47. Drawing and mouse positions both
// use this value and so agree.
qreal MonitorBox::ViewTop(int value) const {
    return std::round(value * rows_.RowHeight());
}

qreal MonitorBox::RowTop(int row) const {
    return Margin + row * rows_.RowHeight() - ViewTop(verticalScrollBar()->value());
}

// Counts rows that fit whole, and at least one, so that a page move in a very low box still moves.
int MonitorBox::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - 2 * Margin) / rows_.RowHeight()));
}

QRect MonitorBox::CaretRectAt(qsizetype pos) const {
    const int line = log_.LineOf(pos);
    const int at = static_cast<int>(pos - log_.LineStart(line));
    const qreal x = LayoutOf(line).lineForTextPosition(at).cursorToX(at);
    return QRect(QPoint(static_cast<int>(Margin + x), static_cast<int>(RowTop(RowOf(pos)))),
                 QSize(1, static_cast<int>(std::ceil(rows_.RowHeight()))));
}

QRect MonitorBox::cursorRect() const {
    return CaretRectAt(caret_);
}

// Wraps the log anew for the current font and width. Every cached measure depends on both, so all
// three caches go.
void MonitorBox::Reformat() {
    // At least 1, so that a viewport no wider than its two margins still leaves a width to wrap
    // at.
    if (!rows_.SetFormat(font(), std::max<qreal>(1, viewport()->width() - 2 * Margin))) return;
    layouts_.clear();
    reaches_.clear();
    inks_.clear();
    rows_.Rebuild(log_);
    UpdateScrollBar();
    viewport()->update();
}

void MonitorBox::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    // The value is the first row in view, so 100 rows with 20 visible scroll up to 80.
    const int most = std::max(0, rows_.Total() - visible);
    {
        // A range that grows leaves the value as it is, and a bar always shown stays where it is:
        // nothing hangs on the news then but the scroll area's own look at its bars (queued, a layout
        // of them at every entry), which is spared.
        const bool grows = bar->minimum() == 0 && most >= bar->maximum();
        // A blocker given a null pointer does nothing. The bar's own repaint check still runs, as
        // sliderChange is a virtual call and not a signal.
        const QSignalBlocker quiet(grows && verticalScrollBarPolicy() == Qt::ScrollBarAlwaysOn ? bar
                                                                                               : nullptr);
        bar->setRange(0, most);
    }
    bar->setPageStep(visible);
    bar->setSingleStep(1);
}

// Scrolls as little as needed. With 20 visible rows and the view at 10, row 50 sets it to 31,
// where that row is the last one.
void MonitorBox::EnsureVisible(qsizetype pos) {
    QScrollBar* bar = verticalScrollBar();
    const int row = RowOf(pos), visible = VisibleRows();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
}

void MonitorBox::RestartBlink() {
    if (!hasFocus()) return;
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    // The flash time covers one phase shown and one hidden, so the timer runs at half of it. Zero
    // or less means no blinking, and the caret then stays on.
    if (flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

// Goes down the lines from the first in view and draws each in the cheapest way that gives the
// right picture: skipped when outside the part to draw, copied from the glyph sheet when it is
// plain text in one row, and otherwise drawn by its layout with selection, caret and drop mark.
void MonitorBox::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const qreal rowHeight = rows_.RowHeight();
    const QRegion& dirty = event->region();
    const int width = viewport()->width();
    // The view may start in the middle of a wrapped line; drawing then begins at that line's first
    // row, above the viewport.
    const int first = rows_.LineOfRow(verticalScrollBar()->value());
    const qsizetype from = SelectionStart(), to = SelectionEnd();
    // What stays of the viewport outside the part drawn keeps its reach; the part drawn gets that of
    // its lines.
    const bool whole = dirty.rectCount() == 1 && dirty.boundingRect() == viewport()->rect();
    int shown = whole ? 0 : shownRight_;
    // Rows are copied from glyphs drawn before while they land on the plain background: not once
    // a row has been drawn that might lie under the next, nor over what rows copied drew on.
    const QBrush& base = viewport()->palette().brush(viewport()->backgroundRole());
    // Copying is given one background colour to work with, so a patterned or translucent
    // background rules it out.
    bool copyRows = useGlyphSheet_ && base.style() == Qt::SolidPattern && base.color().alpha() == 255;
    QRect copied;
    int line = first;
    for (qreal y = RowTop(rows_.FirstRow(line)); line < log_.LineCount() && y < viewport()->height();
         ++line) {
        const qreal bottom = y + rows_.RowsOf(line) * rowHeight;
        // Only the lines in the part to draw: an entry appended draws its own rows, not the screen.
        const int top = static_cast<int>(std::floor(y));
        // Widened to whole pixels: a line from 30.4 to 46 is tested as 30 to 46, so a pixel row
        // shared by two lines counts for both.
        if (!dirty.intersects(QRect(0, top, width, static_cast<int>(std::ceil(bottom)) - top))) {
            y = bottom;
            continue;
        }
        const qsizetype start = log_.LineStart(line), length = log_.LineLength(line);
        // The line's end counts as touched, so a selection of the break alone still marks the
        // line. For a line at 10 with 5 characters, 15 to 16 is such a selection.
        const bool selected = from < to && from <= start + length && to > start;
        // Both ends count, yet the caret belongs to one line only, as the break lies between this
        // line's end and the next line's start.
        const bool caretHere = caretShown_ && caret_ >= start && caret_ <= start + length;
        const bool dropHere = dropCaret_ >= start && dropCaret_ <= start + length;
        const bool preeditHere = !preedit_.isEmpty() && log_.LineOf(caret_) == line;
        const QPointF origin(Margin, y);
        if (!selected && !caretHere && !dropHere && !preeditHere) {
            // Plain text alone: nothing to draw for an empty line, and a row copied from the sheet.
            if (length == 0) {
                y = bottom;
                continue;
            }
            // A row copied before whose glyphs reach nothing of the part to draw (the row above a new
            // one, when they share a pixel row) has nothing to draw either.
            const int pixelTop = static_cast<int>(std::floor(y));
            if (const auto ink = inks_.find(line);
                copyRows && ink != inks_.end() && !dirty.intersects(ink->second.translated(0, pixelTop))) {
                shown = std::max(shown, InkRight(line));
                y = bottom;
                continue;
            }
            if (copyRows && rows_.RowsOf(line) == 1) {
                const QString text = log_.Line(line);
                // The layout is passed as a function, so it is made only if the glyphs are asked
                // of it.
                const QList<QGlyphRun> glyphs =
                    rowGlyphs_->Of(rows_.Font(), text, [&] { return LayoutOf(line).glyphRuns(); });
                QRect drawn;
                if (glyphSheet_->Draw(painter, glyphs, origin, base.color(), copied, &drawn)) {
                    copied |= drawn;
                    // Kept relative to the line's top, so it stays right after scrolling: ink at
                    // 50 in a line at 48 is stored as 2.
                    inks_[line] = drawn.translated(0, -pixelTop);
                    shown = std::max(shown, InkRight(line, &text));
                    y = bottom;
                    continue;
                }
            }
        }
        // Also reached when the sheet did not draw the row. From here down the rest of this
        // painting uses layouts.
        copyRows = false;
        QTextLayout& layout = LayoutOf(line);
        shown = std::max(shown, InkRight(line));
        QList<QTextLayout::FormatRange> selection;
        if (selected) {
            QTextLayout::FormatRange range;
            // The selection cut to this line, counted from its start. For a line at 10 with 5
            // characters, a selection from 8 to 13 gives start 0 and length 3.
            range.start = static_cast<int>(std::max(from, start) - start);
            range.length = static_cast<int>(std::min(to, start + length) - start - range.start);
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            if (range.length > 0) selection.append(range);
            if (to > start + length) { // the line break is selected too: a space's width shows it
                const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                const qreal x = Margin + last.cursorToX(static_cast<int>(length));
                painter.fillRect(
                    QRectF(x, y + last.y(), painter.fontMetrics().horizontalAdvance(u' '), rowHeight),
                    colours.brush(QPalette::Highlight));
            }
        }
        layout.draw(&painter, origin, selection);
        // The layout's positions include the composed text, so the caret is drawn after it: at 5
        // with 2 characters being composed, it stands at 7.
        if (caretHere)
            layout.drawCursor(&painter, origin, static_cast<int>(caret_ - start + preedit_.size()));
        if (dropHere) layout.drawCursor(&painter, origin, static_cast<int>(dropCaret_ - start));
        y = bottom;
    }
    // InkRightFrom starts from this, so that text drawn earlier is covered even after it has left
    // the log.
    shownRight_ = shown;
    // Lines scrolled out of view are laid out again when they come back.
    layouts_.erase(layouts_.begin(), layouts_.lower_bound(first));
    // The loop has left line one past the last one drawn, so the three caches keep exactly the
    // lines from first up to it.
    layouts_.erase(layouts_.lower_bound(line), layouts_.end());
    reaches_.erase(reaches_.begin(), reaches_.lower_bound(first));
    reaches_.erase(reaches_.lower_bound(line), reaches_.end());
    inks_.erase(inks_.begin(), inks_.lower_bound(first));
    inks_.erase(inks_.lower_bound(line), inks_.end());
}

void MonitorBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Reformat();
    // Reformat may return early, but a new height alone already changes how many rows are visible.
    UpdateScrollBar();
}

void MonitorBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Reformat();
}

// Must name the same editing keys that keyPressEvent handles, or a window's shortcut could take
// one of them. The two redo combinations are listed apart because a platform's standard redo key
// may be only one of them.
bool MonitorBox::HandlesShortcut(const QKeyEvent* event) const {
    static const QKeySequence::StandardKey edits[] = {QKeySequence::Undo,
                                                      QKeySequence::Redo,
                                                      QKeySequence::Cut,
                                                      QKeySequence::Copy,
                                                      QKeySequence::Paste,
                                                      QKeySequence::SelectAll,
                                                      QKeySequence::Delete,
                                                      QKeySequence::DeleteEndOfWord,
                                                      QKeySequence::DeleteStartOfWord};
    for (QKeySequence::StandardKey key : edits)
        if (event->matches(key)) return true;
    const QKeyCombination combination = event->keyCombination();
    return combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
           combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z);
}

bool MonitorBox::event(QEvent* event) {
    // The box's own editing keys win over a window's shortcuts on the same keys while it has the focus.
    if (event->type() == QEvent::ShortcutOverride && HandlesShortcut(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver the key as an ordinary key press, which then
        // reaches keyPressEvent.
        event->accept();
        return true;
    }
    return QAbstractScrollArea::event(event);
}

// Tries the editing commands first, then the table of moves, and takes what is left as text if it
// is printable.
void MonitorBox::keyPressEvent(QKeyEvent* event) {
    const QKeyCombination combination = event->keyCombination();
    if (event == QKeySequence::Undo) {
        Undo();
    } else if (event == QKeySequence::Redo ||
               combination == QKeyCombination(Qt::ControlModifier, Qt::Key_Y) ||
               combination == QKeyCombination(Qt::ControlModifier | Qt::ShiftModifier, Qt::Key_Z)) {
        Redo();
    } else if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::Cut) {
        Cut();
    } else if (event == QKeySequence::Paste) {
        Paste(QClipboard::Clipboard);
    } else if (event == QKeySequence::Delete || event == QKeySequence::DeleteEndOfWord) {
        // Worked out before the anchor moves: without a selection the next character or word is
        // selected and then deleted, and afterwards the two cases look alike.
        const bool single = !HasSelection() && event == QKeySequence::Delete;
        if (!HasSelection())
            anchor_ = Moved(event == QKeySequence::Delete ? Move::NextChar : Move::NextWord, caret_);
        DeleteSelection(single ? MonitorUndo::Kind::Delete : MonitorUndo::Kind::Other);
    } else if (event->key() == Qt::Key_Backspace || event == QKeySequence::DeleteStartOfWord) {
        const bool single = event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier);
        const bool kindOfOne = single && !HasSelection();
        if (!HasSelection()) anchor_ = single ? Moved(Move::PrevChar, caret_) : Moved(Move::PrevWord, caret_);
        DeleteSelection(kindOfOne ? MonitorUndo::Kind::Backspace : MonitorUndo::Kind::Other);
    } else if (event == QKeySequence::InsertParagraphSeparator ||
               event == QKeySequence::InsertLineSeparator) {
        InsertAtCaret(u"\n", MonitorUndo::Kind::Typing);
    } else {
        for (const KeyMove& k : KeyMoves)
            if (event == k.key) {
                const bool vertical = k.move == Move::Up || k.move == Move::Down || k.move == Move::PageUp ||
                                      k.move == Move::PageDown;
                // A move ends the running undo step, so typing before and after it is undone
                // separately.
                undo_.CloseStep();
                MoveCaret(Moved(k.move, caret_), k.select, vertical);
                if (k.select) OfferSelection();
                event->accept();
                return;
            }
        // Control with a key is a shortcut, never text (AltGr, control and alt together, still types).
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        // The keypad flag was taken off above, so control with a key on the keypad counts as a
        // shortcut as well.
        const bool shortcut =
            mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
        const QString text = event->text();
        // Tab is let through, while other control characters, such as the 0x1B of Escape, and 0x7F
        // are not text and go on to the scroll area.
        const bool printable =
            !shortcut && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
                return c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F);
            });
        if (!printable) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        InsertAtCaret(text, HasSelection() ? MonitorUndo::Kind::Other : MonitorUndo::Kind::Typing);
    }
    event->accept();
}

void MonitorBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

// The caret is hidden while another widget has the focus, and typing after a return starts a new
// undo step.
void MonitorBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretShown_ = false;
    undo_.CloseStep();
    viewport()->update();
}

// The committed text goes in first, which moves the caret, and the text still being composed then
// belongs at the new place.
void MonitorBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) InsertAtCaret(event->commitString());
    preedit_ = event->preeditString();
    // LayoutOf builds the composed text into the layout, so the caret's line has to be laid out
    // again whenever it changes.
    DropLayoutsFrom(log_.LineOf(caret_));
    viewport()->update();
    event->accept();
}

// The input method sees the caret's line as the whole text, so the positions given are counted
// from that line's start.
QVariant MonitorBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    const int line = log_.LineOf(caret_);
    const qsizetype start = log_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return static_cast<int>(caret_ - start);
    case Qt::ImAnchorPosition:
        // An anchor in another line is moved to the nearer end of this one: for a line at 100 with
        // 20 characters, anchor 40 gives 0.
        return static_cast<int>(std::clamp<qsizetype>(anchor_ - start, 0, log_.LineLength(line)));
    case Qt::ImSurroundingText:
        return log_.Line(line);
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// The scroll area may run timers of its own, so only the blink timer is handled here.
void MonitorBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    // The rectangle is cut to whole pixels while the caret may stand at a fraction, so a pixel on
    // either side is redrawn with it.
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

void MonitorBox::scrollContentsBy(int, int dy) {
    // The rows on screen move and only those that come into view are drawn. The view's top is a
    // whole pixel (ViewTop), so each row keeps its fraction of a pixel wherever the view is, and the
    // moved rows are what a fresh drawing would be. Only the part the text reaches, before and
    // after, moves: past it the viewport shows its background either way. Pixels under a widget in
    // front of that part (the window's "CLR" covers the top edge of long lines) cannot be moved:
    // that band is drawn instead.
    const int value = verticalScrollBar()->value();
    const int height = viewport()->height();
    const int right = std::min(viewport()->width(), InkRightFrom(rows_.LineOfRow(value)));
    const int covered = CoveredTop(right);
    // After a move by a whole view no row stays on screen, so there is nothing to shift.
    if (std::abs(dy) >= VisibleRows() || covered < 0 || covered >= height) {
        viewport()->update();
        return;
    }
    // The margin above the rows shows no row, however far the view moves: nothing moves into it.
    const int top = std::max(covered, static_cast<int>(Margin));
    // The bar already has its new value, and adding dy gives the old one. With rows 15.6 high,
    // going from row 2 to row 3 gives 31 - 47, so the pixels move up by 16.
    viewport()->scroll(0, static_cast<int>(ViewTop(value + dy) - ViewTop(value)),
                       QRect(0, top, right, height - top));
    if (covered > 0) viewport()->update(0, 0, right, covered);
}

// How far right a line may have drawn, never more than the viewport's width. A line with composed
// text counts as full width and is not cached, as that lasts only while composing. A caller who
// already has the line's text passes it to spare fetching it.
int MonitorBox::InkRight(int line, const QString* text) const {
    const int width = viewport()->width();
    if (!preedit_.isEmpty() && log_.LineOf(caret_) == line) return width;
    auto [it, added] = reaches_.try_emplace(line, 0);
    if (!added) return it->second;
    // A negative width means none could be given, and the full width is taken. Otherwise 100.2
    // with rows 15.6 high gives 4 + 100.2 + 15.6, rounded up to 120.
    const qreal plain = rows_.PlainWidth(text ? *text : log_.Line(line));
    // Glyphs may reach a little past their advances, and a selected line break shows a space's width.
    it->second =
        plain < 0 ? width : std::min(width, static_cast<int>(std::ceil(Margin + plain + rows_.RowHeight())));
    return it->second;
}

// Joins the reach of what was last drawn with that of the lines now in view from the given one
// down, so old and new text are both covered.
int MonitorBox::InkRightFrom(int line) const {
    const int height = viewport()->height();
    int right = shownRight_;
    line = std::max(line, rows_.LineOfRow(verticalScrollBar()->value()));
    for (; line < log_.LineCount() && RowTop(rows_.FirstRow(line)) < height; ++line)
        right = std::max(right, InkRight(line));
    return right;
}

// Gives the height of the band at the top that other widgets cover, 0 for none, or -1 if they
// cover anything else. It climbs from the viewport to the window, as a widget in front may belong
// to any parent on the way.
int MonitorBox::CoveredTop(int right) const {
    const QWidget* view = viewport();
    const QRect own(0, 0, right, view->height());
    int covered = 0;
    for (const QWidget* w = view; !w->isWindow() && w->parentWidget(); w = w->parentWidget()) {
        const QWidget* parent = w->parentWidget();
        const QObjectList& siblings = parent->children();
        // Those after it among its parent's children are in front of it.
        for (qsizetype i = siblings.indexOf(w) + 1; i < siblings.size(); ++i) {
            const auto* other = qobject_cast<const QWidget*>(siblings[i]);
            if (!other || other->isWindow() || !other->isVisible()) continue;
            const QRect over = QRect(view->mapFrom(parent, other->pos()), other->size()) & own;
            if (over.isEmpty()) continue;
            // Each one must touch the band found so far. Widgets over 0 to 19 and then 10 to 29
            // make a band of 30, while one that starts at 40 does not join it.
            if (over.top() > covered) return -1; // not a band along the top
            covered = std::max(covered, over.bottom() + 1);
        }
    }
    return covered;
}

// Redraws from the changed line to the bottom, since lines below it may have moved. It needs the
// rows already updated.
void MonitorBox::UpdateFromLine(int line) {
    const qreal top = RowTop(rows_.FirstRow(std::min(line, log_.LineCount() - 1)));
    const int height = viewport()->height();
    // A change below the view draws nothing, so entries arriving while the user reads further up
    // cost no painting.
    if (top >= height) return;
    const int y = std::max(0, static_cast<int>(std::floor(top)));
    // Past the reach of the text there, before and after, nothing changes.
    const int right = std::min(viewport()->width(), InkRightFrom(line));
    viewport()->update(0, y, right, height - y);
}

} // namespace tk86
