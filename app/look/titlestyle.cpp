#include "app/look/titlestyle.h"

#include <QGroupBox>
#include <QStyleOptionGroupBox>

namespace tk86 {

QRect FrameTitleStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                      SubControl sub, const QWidget* widget) const {
    QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    if (control != CC_GroupBox || sub != SC_GroupBoxLabel) return rect;
    const auto* box = qstyleoption_cast<const QStyleOptionGroupBox*>(option);
    if (!box || box->text.isEmpty()) return rect;
    // Move the caption's line up until its highest glyph touches the top edge.
    const QFontMetrics metrics = box->fontMetrics;
    const int glyphTop = rect.top() + metrics.ascent() + metrics.tightBoundingRect(box->text).top();
    if (glyphTop > 0) rect.translate(0, -glyphTop);
    return rect;
}

QRect FrameTitleInk(const QWidget* groupBox) {
    const auto* box = qobject_cast<const QGroupBox*>(groupBox);
    if (!box) return {};
    QStyleOptionGroupBox option;
    option.initFrom(box);
    option.text = box->title();
    option.textAlignment = box->alignment();
    option.subControls = QStyle::SC_GroupBoxLabel | QStyle::SC_GroupBoxFrame;
    option.lineWidth = 1;
    const QRect label =
        box->style()->subControlRect(QStyle::CC_GroupBox, &option, QStyle::SC_GroupBoxLabel, box);
    const QFontMetrics metrics(box->font());
    QRect ink = metrics.tightBoundingRect(box->title());
    ink.translate(label.left(), label.top() + metrics.ascent());
    return ink;
}

} // namespace tk86
