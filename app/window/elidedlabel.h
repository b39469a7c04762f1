// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A one-line label that never widens its window: a text longer than its room is shown shortened
// with an ellipsis (a part of it named to go first, in its middle, the end of the text otherwise),
// and the whole text is its tooltip then. text() stays the whole text.
#include <QLabel>

namespace tk86 {

class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(QWidget* parent = nullptr);

    // The text; `from` and `length` mark the part to shorten first (none: length 0).
    void SetText(const QString& text, qsizetype from = 0, qsizetype length = 0);
    // A note for the tooltip, shown whether or not the text is shortened (after the whole text if it
    // is); empty for none.
    void SetNote(const QString& note);
    // The text as shown at the label's present width.
    QString ShownText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void UpdateTip();

    qsizetype from_ = 0, length_ = 0;
    QString note_;
};

} // namespace tk86
