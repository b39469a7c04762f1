#pragma once
// The traffic monitor's text box: a multi-line box that wraps at its width, scrolls vertically, and
// lets the user place the caret, select, copy, paste and type, like any text box. Its text lives in
// a MonitorLog and only the lines on screen are ever laid out, so an entry appended to a log of a
// hundred thousand costs what the first one did.
#include "app/monitor/monitorlog.h"
#include "app/monitor/monitorrows.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QClipboard>
#include <map>

namespace tk86 {

class MonitorBox : public QAbstractScrollArea {
    Q_OBJECT
    Q_PROPERTY(QString plainText READ toPlainText WRITE setPlainText)
public:
    explicit MonitorBox(QWidget* parent = nullptr);
    ~MonitorBox() override;

    // The text with a line break character between lines.
    QString toPlainText() const { return log_.Text(u"\n"); }
    QString Text(QStringView lineBreak) const { return log_.Text(lineBreak); }
    void setPlainText(const QString& text);
    // Adds text at the end; the caret and the selection stay where they are.
    void AppendText(QStringView text);

    int Length() const { return log_.Length(); }
    int LineCount() const { return log_.LineCount(); }
    int RowCount() const { return rows_.Total(); }
    int CaretPosition() const { return caret_; }
    // Puts the caret at pos (clamped to the text), drops the selection and scrolls the caret into view.
    void SetCaretPosition(int pos);
    QString SelectedText() const;
    void SelectAll();
    // Where the caret is drawn, in the viewport's coordinates.
    QRect cursorRect() const;

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

signals:
    // After every change of the text: at a position, characters removed and added.
    void contentsChange(int at, int removed, int added);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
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

    int Replace(int from, int to, QStringView text); // the one way the text changes; returns the length added
    void InsertAtCaret(QStringView text);
    void DeleteSelection();
    bool HasSelection() const { return anchor_ != caret_; }
    int SelectionStart() const { return std::min(anchor_, caret_); }
    int SelectionEnd() const { return std::max(anchor_, caret_); }
    void MoveCaret(int pos, bool keepAnchor, bool keepColumn = false);
    int Moved(Move move, int pos);
    int VerticalMove(int pos, int rows);
    void DropLayoutsFrom(int line);
    int WordStart(int pos) const;
    int WordEnd(int pos) const;
    void Copy() const;
    void Paste(QClipboard::Mode mode);
    void OfferSelection() const;

    QTextLayout& LayoutOf(int line) const;
    int RowOf(int pos) const;
    int PositionAt(QPointF point) const;
    int PositionAtRow(int row, qreal x) const;
    qreal RowTop(int row) const;
    int VisibleRows() const;
    void Reformat();
    void UpdateScrollBar();
    void EnsureCaretVisible();
    void RestartBlink();

    MonitorLog log_;
    MonitorRows rows_;
    mutable std::map<int, std::unique_ptr<QTextLayout>> layouts_; // lines laid out for the screen
    int caret_ = 0;
    int anchor_ = 0;
    qreal column_ = -1; // the x the caret keeps on its way up and down
    QString preedit_;
    bool caretShown_ = false;
    bool dragging_ = false;
    QBasicTimer blink_;
};

} // namespace tk86
