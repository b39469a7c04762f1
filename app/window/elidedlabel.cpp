// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/elidedlabel.h"

#include <QPainter>
#include <QStyle>

namespace tk86 {

// Keeps the whole text in QLabel and works out the shortened form from the present width whenever
// it is needed. SetText stores which part to shorten first, ShownText chooses the form and
// paintEvent draws it. UpdateTip compares that form with the whole text after a change of text,
// note or size and on showing, so the tooltip keeps up.
ElidedLabel::ElidedLabel(QWidget* parent) : QLabel(parent) {
    setTextFormat(Qt::PlainText);
    // As wide as its text where there is room, narrower where there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void ElidedLabel::SetText(const QString& text, qsizetype from, qsizetype length) {
    from_ = std::clamp<qsizetype>(from, 0, text.size());
    // Limited to what follows from_: for a text of 10 characters, from 8 and length 5 leave a
    // length of 2.
    length_ = std::clamp<qsizetype>(length, 0, text.size() - from_);
    setText(text);
    UpdateTip();
    update();
}

QString ElidedLabel::ShownText() const {
    const QString whole = text();
    const QFontMetrics metrics(font());
    const int room = contentsRect().width() - 2 * margin();
    if (metrics.horizontalAdvance(whole) <= room) return whole;
    if (length_ > 0) {
        const QString before = whole.left(from_), part = whole.mid(from_, length_),
                      after = whole.mid(from_ + length_);
        const int rest = metrics.horizontalAdvance(before + after);
        // With 100 pixels of room and 70 taken by the rest, the part gets 30. When the rest alone
        // is wider than the room, the test below fails and the whole text is cut at its end.
        const QString shortened = metrics.elidedText(part, Qt::ElideMiddle, room - rest);
        // The rest must still fit with at least an ellipsis in the part's place.
        if (!shortened.isEmpty() && metrics.horizontalAdvance(before + shortened + after) <= room)
            return before + shortened + after;
    }
    return metrics.elidedText(whole, Qt::ElideRight, room);
}

QSize ElidedLabel::minimumSizeHint() const {
    // Width 0 lets a layout make the label narrower than its text.
    return {0, QLabel::minimumSizeHint().height()};
}

void ElidedLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    style()->drawItemText(&painter, room, QStyle::visualAlignment(layoutDirection(), alignment()), palette(),
                          isEnabled(), ShownText(), foregroundRole());
}

void ElidedLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    UpdateTip();
}

// Only once laid out and shown does the label know its room.
void ElidedLabel::UpdateTip() {
    QString tip = isVisible() && ShownText() != text() ? text() : QString();
    if (!note_.isEmpty()) tip = tip.isEmpty() ? note_ : tip + QLatin1Char('\n') + note_;
    setToolTip(tip);
}

void ElidedLabel::SetNote(const QString& note) {
    note_ = note;
    UpdateTip();
}

void ElidedLabel::showEvent(QShowEvent* event) {
    QLabel::showEvent(event);
    UpdateTip();
}

} // namespace tk86
