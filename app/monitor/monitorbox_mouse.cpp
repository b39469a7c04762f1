// SPDX-License-Identifier: GPL-3.0-or-later
// The monitor box and the mouse: clicks, double and triple clicks, selecting by dragging with the
// view scrolling on while the pointer is held past an edge, dragging the selection out, dropping
// text in, and the context menu.
#include "app/monitor/monitorbox.h"

#include "platform/timer.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QGuiApplication>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleHints>
#include <cmath>

namespace tk86 {

namespace {
// How many rows one tick of the auto-scroll moves: one just past the edge, more the further out.
int RowsPerTick(qreal past, qreal rowHeight) {
    return std::clamp(1 + static_cast<int>(past / (2 * rowHeight)), 1, 8);
}
} // namespace

void MonitorBox::mousePressEvent(QMouseEvent* event) {
    const QPointF point = event->position();
    const qsizetype pos = PositionAt(point);
    undo_.CloseStep();
    if (event->button() == Qt::LeftButton) {
        const bool triple =
            tripleArmed_ &&
            event->timestamp() - doubleClickTime_ <
                static_cast<quint64>(QGuiApplication::styleHints()->mouseDoubleClickInterval()) &&
            (point - doubleClickPoint_).manhattanLength() <
                QGuiApplication::styleHints()->startDragDistance();
        tripleArmed_ = false;
        if (triple) { // the whole line, with its line break
            const int line = log_.LineOf(pos);
            SetSelection(log_.LineStart(line), log_.LineEndWithBreak(line));
            return;
        }
        pressPoint_ = lastPoint_ = point;
        const bool onSelection = HasSelection() && pos >= SelectionStart() && pos < SelectionEnd() &&
                                 !(event->modifiers() & Qt::ShiftModifier);
        if (onSelection) {
            mayDrag_ = true; // a drag when it moves, a click when it does not
            return;
        }
        MoveCaret(pos, event->modifiers() & Qt::ShiftModifier);
        selecting_ = true;
    } else if (event->button() == Qt::MiddleButton && QGuiApplication::clipboard()->supportsSelection()) {
        MoveCaret(pos, false);
        Paste(QClipboard::Selection);
    }
}

void MonitorBox::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton)) return;
    const QPointF point = event->position();
    if (mayDrag_) {
        if ((point - pressPoint_).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance()) {
            mayDrag_ = false;
            StartDrag();
        }
        return;
    }
    if (!selecting_) return;
    lastPoint_ = point;
    MoveCaret(PositionAt(point), true); // a point past an edge scrolls one step at once ...
    UpdateAutoScroll(point);            // ... and more while it is held there
}

void MonitorBox::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    autoScroll_->SetEnabled(false);
    if (mayDrag_) {
        mayDrag_ = false;
        MoveCaret(PositionAt(event->position()), false);
    }
    selecting_ = false;
    OfferSelection();
}

void MonitorBox::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    mayDrag_ = false;
    const qsizetype pos = PositionAt(event->position());
    SetSelection(WordStart(pos), WordEnd(pos));
    tripleArmed_ = true;
    doubleClickTime_ = event->timestamp();
    doubleClickPoint_ = event->position();
}

void MonitorBox::UpdateAutoScroll(QPointF point) {
    const bool past = point.y() < 0 || point.y() >= viewport()->height();
    autoScroll_->SetEnabled(past);
}

void MonitorBox::AutoScroll() {
    if (!selecting_) {
        autoScroll_->SetEnabled(false);
        return;
    }
    QScrollBar* bar = verticalScrollBar();
    const qreal y = lastPoint_.y(), height = viewport()->height();
    const int rows = y < 0 ? -RowsPerTick(-y, rows_.RowHeight()) : RowsPerTick(y - height, rows_.RowHeight());
    bar->setValue(bar->value() + rows);
    // The caret follows to the row under the pointer's height, clamped to the rows in view.
    const qreal inside = std::clamp<qreal>(y, 0, std::max<qreal>(0, height - 1));
    MoveCaret(PositionAt(QPointF(lastPoint_.x(), inside)), true);
}

Qt::DropAction MonitorBox::ExecDrag(QDrag& drag) {
    return drag.exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
}

void MonitorBox::StartDrag() {
    if (!HasSelection()) return;
    auto* drag = new QDrag(this); // deleted by Qt once the drag ends
    auto* data = new QMimeData;
    data->setText(SelectedText());
    drag->setMimeData(data);
    dragFrom_ = SelectionStart();
    dragTo_ = SelectionEnd();
    draggingOut_ = true;
    droppedHere_ = false;
    const Qt::DropAction action = ExecDrag(*drag);
    draggingOut_ = false;
    // Moved out to another place: the text leaves the box (a drop here has moved it already).
    if (action == Qt::MoveAction && !droppedHere_ && dragTo_ > dragFrom_) {
        const qsizetype end = UserEdit(dragFrom_, dragTo_, {});
        MoveCaret(end, false);
    }
    dragFrom_ = dragTo_ = -1;
    dropCaret_ = -1;
    viewport()->update();
}

void MonitorBox::dragEnterEvent(QDragEnterEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dragMoveEvent(event);
}

void MonitorBox::dragMoveEvent(QDragMoveEvent* event) {
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    dropCaret_ = PositionAt(event->position());
    viewport()->update();
    // Our own text dropped on itself stays where it is.
    if (draggingOut_ && dropCaret_ > dragFrom_ && dropCaret_ < dragTo_) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
}

void MonitorBox::dragLeaveEvent(QDragLeaveEvent*) {
    dropCaret_ = -1;
    viewport()->update();
}

void MonitorBox::dropEvent(QDropEvent* event) {
    dropCaret_ = -1;
    if (!event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    qsizetype at = PositionAt(event->position());
    const QString text = event->mimeData()->text();
    undo_.CloseStep();
    if (draggingOut_) {
        if (at >= dragFrom_ && at <= dragTo_) { // onto itself: nothing moves
            event->ignore();
            return;
        }
        droppedHere_ = true;
        if (event->dropAction() == Qt::MoveAction) { // one step: out of its place and into the new one
            const QString moved = log_.Mid(dragFrom_, dragTo_ - dragFrom_);
            const qsizetype length = dragTo_ - dragFrom_;
            if (at > dragTo_) at -= length;
            const qsizetype from = dragFrom_;
            undo_.RecordStep({{from, moved, {}}, {at, {}, moved}});
            ReplaceUnbounded(from, from + length, {});
            qsizetype end = at + ReplaceUnbounded(at, at, moved);
            KeepWithinLimit(end);
            SetSelection(end - moved.size(), end);
            event->setDropAction(Qt::MoveAction);
            event->accept();
            return;
        }
    }
    const qsizetype end = UserEdit(at, at, text);
    const qsizetype added = MonitorLog::Normalized(text).size();
    SetSelection(std::max<qsizetype>(0, end - added), end); // the dropped text, selected
    event->acceptProposedAction();
}

QMenu* MonitorBox::CreateContextMenu() {
    auto* menu = new QMenu(this);
    const bool selected = HasSelection();
    QAction* undo = menu->addAction(tr("撤消(&U)"), this, &MonitorBox::Undo);
    undo->setShortcut(QKeySequence::Undo);
    undo->setEnabled(IsUndoAvailable());
    QAction* redo = menu->addAction(tr("重做(&R)"), this, &MonitorBox::Redo);
    redo->setShortcut(QKeySequence::Redo);
    redo->setEnabled(IsRedoAvailable());
    menu->addSeparator();
    QAction* cut = menu->addAction(tr("剪切(&T)"), this, &MonitorBox::Cut);
    cut->setShortcut(QKeySequence::Cut);
    cut->setEnabled(selected);
    QAction* copy = menu->addAction(tr("复制(&C)"), this, &MonitorBox::Copy);
    copy->setShortcut(QKeySequence::Copy);
    copy->setEnabled(selected);
    QAction* paste = menu->addAction(tr("粘贴(&P)"), this, [this] { Paste(QClipboard::Clipboard); });
    paste->setShortcut(QKeySequence::Paste);
    paste->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    QAction* erase = menu->addAction(tr("删除"), this, [this] { DeleteSelection(); });
    erase->setEnabled(selected);
    menu->addSeparator();
    QAction* all = menu->addAction(tr("全选(&A)"), this, &MonitorBox::SelectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(Length() > 0);
    return menu;
}

void MonitorBox::contextMenuEvent(QContextMenuEvent* event) {
    const std::unique_ptr<QMenu> menu(CreateContextMenu());
    menu->exec(event->globalPos());
}

} // namespace tk86
