// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/titlestyle.h"

#include <QGroupBox>
#include <QPainter>
#include <QStyleOptionGroupBox>
#include <qdrawutil.h>

namespace tk86 {

namespace {

// How far the caption stands in from the frame's left edge, so that the line has a corner there.
constexpr int CaptionIndent = 6;

// The caption's line box moved up until its highest glyph touches the top edge, and in from the
// left edge.
QRect HuggingLabel(QRect label, const QStyleOptionGroupBox& box) {
    const QFontMetrics& metrics = box.fontMetrics;
    const int glyphTop = label.top() + metrics.ascent() + metrics.tightBoundingRect(box.text).top();
    if (glyphTop > 0) label.translate(0, -glyphTop);
    if (label.left() < box.rect.left() + CaptionIndent) label.moveLeft(box.rect.left() + CaptionIndent);
    return label;
}

// The caption's ink for that line box.
QRect Ink(const QRect& label, const QStyleOptionGroupBox& box) {
    QRect ink = box.fontMetrics.tightBoundingRect(box.text);
    ink.translate(label.left(), label.top() + box.fontMetrics.ascent());
    return ink;
}

QStyleOptionGroupBox OptionOf(const QGroupBox* box) {
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    return option;
}

} // namespace

QRect FrameTitleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl sub, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || box->text.isEmpty()) return rect;
    if (sub == SC_GroupBoxLabel) return HuggingLabel(rect, *box);
    if (sub == SC_GroupBoxFrame) {
        // The line through the middle of the caption's glyphs.
        const QRect label =
            HuggingLabel(QProxyStyle::subControlRect(control, option, SC_GroupBoxLabel, widget), *box);
        const QRect ink = Ink(label, *box);
        QRect frame = box->rect;
        frame.setTop(ink.top() + ink.height() / 2);
        return frame;
    }
    return rect;
}

void FrameTitleStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option,
                                         QPainter* painter, const QWidget* widget) const {
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (control != CC_GroupBox || !box || !(box->subControls & SC_GroupBoxFrame)) {
        QProxyStyle::drawComplexControl(control, option, painter, widget);
        return;
    }
    // The etched line, left open where the caption stands (a pixel of air either side of it)...
    const QRect frame = subControlRect(CC_GroupBox, option, SC_GroupBoxFrame, widget);
    QRegion around(box->rect);
    if (!box->text.isEmpty()) {
        const QRect label = subControlRect(CC_GroupBox, option, SC_GroupBoxLabel, widget);
        around -= QRegion(label.adjusted(-2, 0, 2, 0));
    }
    painter->save();
    painter->setClipRegion(around);
    qDrawShadeRect(painter, frame, box->palette, true, 1, 0);
    painter->restore();
    // ... then the caption by the platform style, without its own frame.
    QStyleOptionGroupBox rest = *box;
    rest.subControls &= ~SC_GroupBoxFrame;
    QProxyStyle::drawComplexControl(control, &rest, painter, widget);
}

QRect FrameTitleInk(const QWidget* groupBox) {
    const auto* box = qobject_cast<const QGroupBox*>(groupBox);
    if (!box) return {};
    const QStyleOptionGroupBox option = OptionOf(box);
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    return Ink(label, option);
}

QRect FrameBorder(const QWidget* groupBox) {
    const auto* box = qobject_cast<const QGroupBox*>(groupBox);
    if (!box) return {};
    const QStyleOptionGroupBox option = OptionOf(box);
    return box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxFrame, box);
}

} // namespace tk86
