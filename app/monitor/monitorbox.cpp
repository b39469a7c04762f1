#include "app/monitor/monitorbox.h"

#include <QApplication>
#include <QGuiApplication>
#include <QInputMethod>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextBoundaryFinder>
#include <algorithm>
#include <cmath>

namespace tk86 {

namespace {
constexpr qreal Margin = 4; // around the text, as a text document keeps it
} // namespace

struct MonitorBox::KeyMove {
    QKeySequence::StandardKey key;
    Move move;
    bool select;
};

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

MonitorBox::MonitorBox(QWidget* parent) : QAbstractScrollArea(parent) {
    setAttribute(Qt::WA_InputMethodEnabled);
    setFocusPolicy(Qt::StrongFocus);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    viewport()->setAutoFillBackground(true);
    Reformat();
}

MonitorBox::~MonitorBox() = default;

void MonitorBox::setPlainText(const QString& text) {
    // A new text starts from fresh storage, so a long log cleared gives its memory back.
    const int removed = Length();
    log_.SetText(text);
    layouts_.clear();
    rows_.Rebuild(log_);
    caret_ = anchor_ = 0;
    column_ = -1;
    UpdateScrollBar();
    verticalScrollBar()->setValue(0);
    viewport()->update();
    emit contentsChange(0, removed, Length());
}

void MonitorBox::AppendText(QStringView text) {
    Replace(Length(), Length(), text);
}

void MonitorBox::SetCaretPosition(int pos) {
    MoveCaret(pos, false);
}

QString MonitorBox::SelectedText() const {
    return log_.Mid(SelectionStart(), SelectionEnd() - SelectionStart()).toString();
}

void MonitorBox::SelectAll() {
    anchor_ = 0;
    caret_ = Length();
    RestartBlink();
    viewport()->update();
    OfferSelection();
}

int MonitorBox::Replace(int from, int to, QStringView text) {
    from = std::clamp(from, 0, Length());
    to = std::clamp(to, from, Length());
    const int before = Length();
    if (to > from) {
        const auto change = log_.Remove(from, to - from);
        DropLayoutsFrom(change.line);
        rows_.Update(log_, change);
    }
    if (!text.isEmpty()) {
        const auto change = log_.Insert(from, text);
        DropLayoutsFrom(change.line);
        rows_.Update(log_, change);
    }
    const int removed = to - from, added = Length() - before + removed;
    const auto follow = [&](int p) { return p <= from ? p : p < to ? from : p - removed + added; };
    caret_ = follow(caret_);
    anchor_ = follow(anchor_);
    UpdateScrollBar();
    viewport()->update();
    emit contentsChange(from, removed, added);
    return added;
}

void MonitorBox::DropLayoutsFrom(int line) {
    layouts_.erase(layouts_.lower_bound(line), layouts_.end());
}

void MonitorBox::InsertAtCaret(QStringView text) {
    const int from = SelectionStart();
    const int added = Replace(from, SelectionEnd(), text);
    MoveCaret(from + added, false);
}

void MonitorBox::DeleteSelection() {
    if (!HasSelection()) return;
    const int from = SelectionStart();
    Replace(from, SelectionEnd(), {});
    MoveCaret(from, false);
}

void MonitorBox::MoveCaret(int pos, bool keepAnchor, bool keepColumn) {
    caret_ = std::clamp(pos, 0, Length());
    if (!keepAnchor) anchor_ = caret_;
    if (!keepColumn) column_ = -1;
    EnsureCaretVisible();
    RestartBlink();
    viewport()->update();
    if (hasFocus()) QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle | Qt::ImCursorPosition);
}

int MonitorBox::Moved(Move move, int pos) {
    const int line = log_.LineOf(pos), start = log_.LineStart(line), length = log_.LineLength(line);
    const int at = pos - start;
    switch (move) {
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

int MonitorBox::VerticalMove(int pos, int rows) {
    const int line = log_.LineOf(pos), at = pos - log_.LineStart(line);
    if (column_ < 0) column_ = LayoutOf(line).lineForTextPosition(at).cursorToX(at);
    const int target = RowOf(pos) + rows;
    if (target < 0) return 0;
    if (target >= rows_.Total()) return Length();
    return PositionAtRow(target, column_);
}

int MonitorBox::WordStart(int pos) const {
    const int line = log_.LineOf(pos), start = log_.LineStart(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, log_.Line(line).toString());
    words.setPosition(pos - start);
    if (words.isAtBoundary()) return pos;
    const qsizetype before = words.toPreviousBoundary();
    return before < 0 ? start : start + static_cast<int>(before);
}

int MonitorBox::WordEnd(int pos) const {
    const int line = log_.LineOf(pos), start = log_.LineStart(line);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, log_.Line(line).toString());
    words.setPosition(pos - start);
    const qsizetype after = words.toNextBoundary();
    return after < 0 ? start + log_.LineLength(line) : start + static_cast<int>(after);
}

void MonitorBox::Copy() const {
    if (HasSelection()) QGuiApplication::clipboard()->setText(SelectedText());
}

void MonitorBox::Paste(QClipboard::Mode mode) {
    const QString text = QGuiApplication::clipboard()->text(mode);
    if (!text.isEmpty()) InsertAtCaret(text);
}

void MonitorBox::OfferSelection() const {
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (HasSelection() && clipboard->supportsSelection())
        clipboard->setText(SelectedText(), QClipboard::Selection);
}

QTextLayout& MonitorBox::LayoutOf(int line) const {
    auto& slot = layouts_[line];
    if (!slot) {
        const int start = log_.LineStart(line);
        const bool hasPreedit =
            !preedit_.isEmpty() && caret_ >= start && caret_ <= start + log_.LineLength(line);
        slot = rows_.Layout(log_.Line(line), hasPreedit ? caret_ - start : -1, preedit_);
    }
    return *slot;
}

int MonitorBox::RowOf(int pos) const {
    const int line = log_.LineOf(pos);
    if (rows_.RowsOf(line) == 1) return rows_.FirstRow(line);
    const QTextLine row = LayoutOf(line).lineForTextPosition(pos - log_.LineStart(line));
    return rows_.FirstRow(line) + std::min(std::max(0, row.lineNumber()), rows_.RowsOf(line) - 1);
}

int MonitorBox::PositionAtRow(int row, qreal x) const {
    row = std::clamp(row, 0, rows_.Total() - 1);
    const int line = rows_.LineOfRow(row);
    const QTextLayout& layout = LayoutOf(line);
    const int sub = std::min(row - rows_.FirstRow(line), layout.lineCount() - 1);
    const int at = layout.lineAt(sub).xToCursor(x);
    return log_.LineStart(line) + std::clamp(at, 0, log_.LineLength(line));
}

int MonitorBox::PositionAt(QPointF point) const {
    const int row =
        verticalScrollBar()->value() + static_cast<int>(std::floor((point.y() - Margin) / rows_.RowHeight()));
    return PositionAtRow(row, point.x() - Margin);
}

qreal MonitorBox::RowTop(int row) const {
    return Margin + (row - verticalScrollBar()->value()) * rows_.RowHeight();
}

int MonitorBox::VisibleRows() const {
    return std::max(1, static_cast<int>((viewport()->height() - 2 * Margin) / rows_.RowHeight()));
}

QRect MonitorBox::cursorRect() const {
    const int line = log_.LineOf(caret_), at = caret_ - log_.LineStart(line);
    const qreal x = LayoutOf(line).lineForTextPosition(at).cursorToX(at);
    return QRect(QPoint(static_cast<int>(Margin + x), static_cast<int>(RowTop(RowOf(caret_)))),
                 QSize(1, static_cast<int>(std::ceil(rows_.RowHeight()))));
}

void MonitorBox::Reformat() {
    if (!rows_.SetFormat(font(), std::max<qreal>(1, viewport()->width() - 2 * Margin))) return;
    layouts_.clear();
    rows_.Rebuild(log_);
    UpdateScrollBar();
    viewport()->update();
}

void MonitorBox::UpdateScrollBar() {
    QScrollBar* bar = verticalScrollBar();
    const int visible = VisibleRows();
    bar->setRange(0, std::max(0, rows_.Total() - visible));
    bar->setPageStep(visible);
    bar->setSingleStep(1);
}

void MonitorBox::EnsureCaretVisible() {
    QScrollBar* bar = verticalScrollBar();
    const int row = RowOf(caret_), visible = VisibleRows();
    if (row < bar->value())
        bar->setValue(row);
    else if (row >= bar->value() + visible)
        bar->setValue(row - visible + 1);
}

void MonitorBox::RestartBlink() {
    if (!hasFocus()) return;
    caretShown_ = true;
    const int flash = QGuiApplication::styleHints()->cursorFlashTime();
    if (flash > 0)
        blink_.start(flash / 2, this);
    else
        blink_.stop();
}

void MonitorBox::paintEvent(QPaintEvent*) {
    QPainter painter(viewport());
    const QPalette& colours = palette();
    painter.setPen(colours.color(QPalette::Text));
    const qreal rowHeight = rows_.RowHeight();
    const int first = rows_.LineOfRow(verticalScrollBar()->value());
    const int from = SelectionStart(), to = SelectionEnd();
    int line = first;
    for (qreal y = RowTop(rows_.FirstRow(line)); line < log_.LineCount() && y < viewport()->height();
         ++line) {
        QTextLayout& layout = LayoutOf(line);
        const int start = log_.LineStart(line), length = log_.LineLength(line);
        QList<QTextLayout::FormatRange> selection;
        if (from < to && from <= start + length && to > start) {
            QTextLayout::FormatRange range;
            range.start = std::max(from, start) - start;
            range.length = std::min(to, start + length) - start - range.start;
            range.format.setBackground(colours.brush(QPalette::Highlight));
            range.format.setForeground(colours.brush(QPalette::HighlightedText));
            if (range.length > 0) selection.append(range);
            if (to > start + length) { // the line break is selected too: a space's width shows it
                const QTextLine last = layout.lineAt(layout.lineCount() - 1);
                const qreal x = Margin + last.cursorToX(length);
                painter.fillRect(
                    QRectF(x, y + last.y(), painter.fontMetrics().horizontalAdvance(u' '), rowHeight),
                    colours.brush(QPalette::Highlight));
            }
        }
        layout.draw(&painter, QPointF(Margin, y), selection);
        if (caretShown_ && caret_ >= start && caret_ <= start + length)
            layout.drawCursor(&painter, QPointF(Margin, y),
                              caret_ - start + static_cast<int>(preedit_.size()));
        y += rows_.RowsOf(line) * rowHeight;
    }
    // Lines scrolled out of view are laid out again when they come back.
    layouts_.erase(layouts_.begin(), layouts_.lower_bound(first));
    layouts_.erase(layouts_.lower_bound(line), layouts_.end());
}

void MonitorBox::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    Reformat();
    UpdateScrollBar();
}

void MonitorBox::changeEvent(QEvent* event) {
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange) Reformat();
}

void MonitorBox::keyPressEvent(QKeyEvent* event) {
    if (event == QKeySequence::SelectAll) {
        SelectAll();
    } else if (event == QKeySequence::Copy) {
        Copy();
    } else if (event == QKeySequence::Cut) {
        Copy();
        DeleteSelection();
    } else if (event == QKeySequence::Paste) {
        Paste(QClipboard::Clipboard);
    } else if (event == QKeySequence::Delete || event == QKeySequence::DeleteEndOfWord) {
        if (!HasSelection())
            anchor_ = Moved(event == QKeySequence::Delete ? Move::NextChar : Move::NextWord, caret_);
        DeleteSelection();
    } else if (event->key() == Qt::Key_Backspace || event == QKeySequence::DeleteStartOfWord) {
        if (!HasSelection())
            anchor_ = event->key() == Qt::Key_Backspace && !(event->modifiers() & Qt::ControlModifier)
                          ? Moved(Move::PrevChar, caret_)
                          : Moved(Move::PrevWord, caret_);
        DeleteSelection();
    } else if (event == QKeySequence::InsertParagraphSeparator ||
               event == QKeySequence::InsertLineSeparator) {
        InsertAtCaret(u"\n");
    } else {
        for (const KeyMove& k : KeyMoves)
            if (event == k.key) {
                const bool vertical = k.move == Move::Up || k.move == Move::Down || k.move == Move::PageUp ||
                                      k.move == Move::PageDown;
                MoveCaret(Moved(k.move, caret_), k.select, vertical);
                if (k.select) OfferSelection();
                event->accept();
                return;
            }
        // Control with a key is a shortcut, never text (AltGr, control and alt together, still types).
        const Qt::KeyboardModifiers mods = event->modifiers() & ~Qt::KeypadModifier;
        const bool shortcut =
            mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
        const QString text = event->text();
        const bool printable =
            !shortcut && !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
                return c == u'\t' || (c.unicode() >= 0x20 && c.unicode() != 0x7F);
            });
        if (!printable) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        InsertAtCaret(text);
    }
    event->accept();
}

void MonitorBox::mousePressEvent(QMouseEvent* event) {
    const int pos = PositionAt(event->position());
    if (event->button() == Qt::LeftButton) {
        MoveCaret(pos, event->modifiers() & Qt::ShiftModifier);
        dragging_ = true;
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        MoveCaret(pos, false);
        Paste(QClipboard::Selection);
    }
}

void MonitorBox::mouseMoveEvent(QMouseEvent* event) {
    // A point above or below the box scrolls it, since the caret follows it out of view.
    if (dragging_ && (event->buttons() & Qt::LeftButton)) MoveCaret(PositionAt(event->position()), true);
}

void MonitorBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    dragging_ = false;
    OfferSelection();
}

void MonitorBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const int pos = PositionAt(event->position());
    const int start = WordStart(pos);
    MoveCaret(WordEnd(pos), false);
    anchor_ = start;
    viewport()->update();
    OfferSelection();
}

void MonitorBox::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    const bool selected = HasSelection();
    QAction* cut = menu.addAction(tr("剪切(&T)"), this, [this] {
        Copy();
        DeleteSelection();
    });
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(selected);
    QAction* copy = menu.addAction(tr("复制(&C)"), this, &MonitorBox::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected);
    QAction* paste = menu.addAction(tr("粘贴(&P)"), this, [this] { Paste(QClipboard::Clipboard); });
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QAction* erase = menu.addAction(tr("删除"), this, &MonitorBox::DeleteSelection);
    erase->setEnabled(selected);
    menu.addSeparator();
    QAction* all = menu.addAction(tr("全选(&A)"), this, &MonitorBox::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(Length() > 0);
    menu.exec(event->globalPos());
}

void MonitorBox::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void MonitorBox::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    caretShown_ = false;
    viewport()->update();
}

void MonitorBox::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty()) InsertAtCaret(event->commitString());
    preedit_ = event->preeditString();
    DropLayoutsFrom(log_.LineOf(caret_));
    viewport()->update();
    event->accept();
}

QVariant MonitorBox::inputMethodQuery(Qt::InputMethodQuery query) const {
    const int line = log_.LineOf(caret_), start = log_.LineStart(line);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
        return cursorRect().translated(viewport()->pos());
    case Qt::ImFont:
        return font();
    case Qt::ImCursorPosition:
        return caret_ - start;
    case Qt::ImAnchorPosition:
        return std::clamp(anchor_ - start, 0, log_.LineLength(line));
    case Qt::ImSurroundingText:
        return log_.Line(line).toString();
    case Qt::ImCurrentSelection:
        return SelectedText();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void MonitorBox::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    caretShown_ = !caretShown_;
    viewport()->update(cursorRect().adjusted(-1, 0, 1, 0));
}

void MonitorBox::scrollContentsBy(int, int) {
    viewport()->update();
}

} // namespace tk86
