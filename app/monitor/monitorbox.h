// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The traffic monitor's text box: a multi-line box that wraps at its width, scrolls vertically, and
// lets the user place the caret, select, copy, paste, type, undo and redo, drag text out and drop
// text in, like any text box. Its text lives in a MonitorLog and only the lines on screen are ever
// laid out, so an entry appended to a log of a hundred thousand costs what the first one did. An
// entry draws only its own rows: the rows on screen are moved (only as far right as their text
// reaches), and the scroll bar is drawn again only when what it shows changes. Rows of plain text are
// copied from glyphs drawn once (GlyphSheet), hex lines placed without laying them out (RowGlyphs):
// the pixels Qt's drawing gives, at a fraction of its cost.
//
// The log is bounded: past Limit() characters its oldest whole lines go, and one line in their
// place says how many went ("(已删除较早的 N 行)"), so a tool left logging for days keeps a
// bounded memory and its positions stay far below 2^31.
//
// A screen reader reads it through its accessibility interface (text, caret, selection, edits),
// installed with the first box made.
//
// What it deliberately does not do, as a log viewer needs none of it:
// - no formatting, no rich text, no fonts or colours of its own: the text is plain, one font;
// - no horizontal scrolling and no wrap switch: lines always wrap at the box's width;
// - no overwrite mode (Insert), no read-only mode, no search, no zoom (Ctrl+wheel), no line numbers;
// - no undo of appended entries or of clearing; undo keeps 1000 steps at most;
// - a drag after a double or triple click extends the selection by characters, not by words or lines;
// - no auto-scroll while dragging foreign text over the box (only while selecting);
// - Tab types a tab character and never moves the focus on;
// - the caret moves logically (in the text's order) in mixed right-to-left text.
#include "app/monitor/monitorlog.h"
#include "app/monitor/monitorrows.h"
#include "app/monitor/monitorundo.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <limits>
#include <map>

class QDrag;
class QMenu;

namespace tk86 {

class GlyphSheet;
class RowGlyphs;
class Timer;

class MonitorBox : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)
public:
    // Half an hour and more of a line full of frames, far more in ordinary use; far below 2^31, as
    // every position and row must stay.
    static constexpr qsizetype DefaultLimit = qsizetype{64} * 1024 * 1024;
    static constexpr qsizetype MaxLimit = qsizetype{1} << 29;

    explicit MonitorBox(QWidget* parent = nullptr);
    ~MonitorBox() override;

    // The text with a line break character between lines.
    QString toPlainText() const { return log_.Text(u"\n"); }
    QString Text(QStringView lineBreak) const { return log_.Text(lineBreak); }
    // A new text: the caret goes to the start and the undo history is emptied.
    void setPlainText(const QString& text);
    // Adds text at the end; the caret and the selection stay where they are. Not an undo step.
    void AppendText(QStringView text);

    // The most characters kept (clamped to 64 to MaxLimit); a longer log loses its oldest lines.
    void SetLimit(qsizetype characters);
    qsizetype Limit() const { return limit_; }

    qsizetype Length() const { return log_.Length(); }
    int LineCount() const { return log_.LineCount(); }
    int RowCount() const { return rows_.Total(); }
    qsizetype CaretPosition() const { return caret_; }
    // Puts the caret at pos (clamped to the text), drops the selection and scrolls the caret into view.
    void SetCaretPosition(qsizetype pos);
    // Selects from anchor to caret (the caret's end shows the caret) and scrolls the caret into view.
    void SetSelection(qsizetype anchor, qsizetype caret);
    qsizetype SelectionStart() const { return std::min(anchor_, caret_); }
    qsizetype SelectionEnd() const { return std::max(anchor_, caret_); }
    QString SelectedText() const;
    void SelectAll();
    // Where the caret is drawn, in the viewport's coordinates.
    QRect cursorRect() const;

    bool IsUndoAvailable() const { return undo_.CanUndo(); }
    bool IsRedoAvailable() const { return undo_.CanRedo(); }
    void Undo();
    void Redo();

    // Whether rows of text are copied from glyphs drawn before (the default) or each drawn anew: the
    // same pixels either way, the first far cheaper.
    void SetGlyphSheet(bool on);

    // The box's context menu (undo, redo, cut, copy, paste, delete, select all), owned by the caller.
    QMenu* CreateContextMenu();

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // After every change of the text: at a position, characters removed and added.
    void contentsChange(qsizetype at, qsizetype removed, qsizetype added);

protected:
    // Runs a drag of the selected text; the action the drop took, or Qt::IgnoreAction.
    virtual Qt::DropAction ExecDrag(QDrag& drag);

    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class MonitorAccessible;

    enum class Move {
        NextChar,
        PrevChar,
        NextWord,
        PrevWord,
        RowStart,
        RowEnd,
        Up,
        Down,
        PageUp,
        PageDown,
        Start,
        End
    };
    struct KeyMove;
    static const KeyMove KeyMoves[];

    // The one way the text changes: replaces from..to by text, then keeps the log within its limit.
    // Returns where the new text ends, after any lines dropped.
    qsizetype Replace(qsizetype from, qsizetype to, QStringView text);
    qsizetype ReplaceUnbounded(qsizetype from, qsizetype to, QStringView text);
    void KeepWithinLimit(qsizetype& tracked);
    // An edit of the user's, recorded for undo; returns where the new text ends.
    qsizetype UserEdit(qsizetype from, qsizetype to, QStringView text,
                       MonitorUndo::Kind kind = MonitorUndo::Kind::Other);
    void ApplyStep(const MonitorUndo::Step& step, bool undo);
    void InsertAtCaret(QStringView text, MonitorUndo::Kind kind = MonitorUndo::Kind::Other);
    void DeleteSelection(MonitorUndo::Kind kind = MonitorUndo::Kind::Other);
    bool HasSelection() const { return anchor_ != caret_; }
    void MoveCaret(qsizetype pos, bool keepAnchor, bool keepColumn = false);
    qsizetype Moved(Move move, qsizetype pos);
    qsizetype VerticalMove(qsizetype pos, int rows);
    void DropLayoutsFrom(int line);
    qsizetype WordStart(qsizetype pos) const;
    qsizetype WordEnd(qsizetype pos) const;
    void Copy() const;
    void Cut();
    void Paste(QClipboard::Mode mode);
    void OfferSelection() const;
    void NotifyCaret() const;
    bool HandlesShortcut(const QKeyEvent* event) const;

    void StartDrag();
    void AutoScroll();
    void UpdateAutoScroll(QPointF point);

    QTextLayout& LayoutOf(int line) const;
    int RowOf(qsizetype pos) const;
    qsizetype PositionAt(QPointF point) const;
    qsizetype PositionAtRow(int row, qreal x) const;
    // The view's top at a scroll value, in whole pixels from the first row's.
    qreal ViewTop(int value) const;
    qreal RowTop(int row) const;
    int VisibleRows() const;
    QRect CaretRectAt(qsizetype pos) const;
    void Reformat();
    void UpdateScrollBar();
    // How far right in the viewport a line's text can draw (its glyphs, a selection, a caret): the
    // viewport's width for a line that may wrap. text is the line's text when at hand.
    int InkRight(int line, const QString* text = nullptr) const;
    // The most of that over the lines on screen from line to the view's bottom, and over what the
    // viewport shows now.
    int InkRightFrom(int line) const;
    // How far down from the viewport's top widgets in front of the box cover its part left of right,
    // or -1 when what they cover is not a band along the top.
    int CoveredTop(int right) const;
    // Marks the rows from line's first to the bottom of the view for drawing.
    void UpdateFromLine(int line);
    void EnsureVisible(qsizetype pos);
    void RestartBlink();

    std::unique_ptr<GlyphSheet> glyphSheet_; // the rows' glyphs, drawn once each
    bool useGlyphSheet_ = true;
    std::unique_ptr<RowGlyphs> rowGlyphs_; // the glyphs of rows, placed without a layout each time
    MonitorLog log_;
    MonitorRows rows_;
    MonitorUndo undo_;
    mutable std::map<int, std::unique_ptr<QTextLayout>> layouts_; // lines laid out for the screen
    mutable std::map<int, int> reaches_;                          // InkRight of lines on screen
    // Of lines on screen copied from the glyph sheet, what their glyphs drew on, from the top of the
    // pixel their first row starts in.
    std::map<int, QRect> inks_;
    qsizetype limit_ = DefaultLimit;
    qsizetype caret_ = 0;
    qsizetype anchor_ = 0;
    qreal column_ = -1; // the x the caret keeps on its way up and down
    // Past this x the viewport shows nothing but its background (all of it until it is drawn).
    int shownRight_ = std::numeric_limits<int>::max();
    QString preedit_;
    bool caretShown_ = false;
    QBasicTimer blink_;

    // The mouse: selecting, the multi-click that makes a triple click, and dragging text out.
    bool selecting_ = false;
    bool mayDrag_ = false; // a press on the selection: a drag when it moves, a click when not
    QPointF pressPoint_;
    QPointF lastPoint_;
    quint64 doubleClickTime_ = 0;
    QPointF doubleClickPoint_;
    bool tripleArmed_ = false;
    Timer* autoScroll_ = nullptr;
    // Our own drag, while it runs: the text it carries, and whether it landed in this box.
    bool draggingOut_ = false;
    bool droppedHere_ = false;
    qsizetype dragFrom_ = -1;
    qsizetype dragTo_ = -1;
    qsizetype dropCaret_ = -1; // where foreign or dragged text would land, shown while over the box
};

} // namespace tk86
