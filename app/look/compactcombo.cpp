// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/compactcombo.h"

#include <QStyleOptionComboBox>

namespace tk86 {

namespace {
// Room for the arrow glyph (7 pixels wide) and a pixel of air either side.
constexpr int ArrowWidth = 10;
// From the box's edge to its text.
constexpr int TextIndent = 2;
} // namespace

QRect CompactComboStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option,
                                        SubControl sub, const QWidget* widget) const {
    const QRect rect = QProxyStyle::subControlRect(control, option, sub, widget);
    const auto* box = qstyleoption_cast<const QStyleOptionComboBox*>(option);
    if (control != CC_ComboBox || !box || box->editable) return rect;
    const QRect whole = box->rect;
    if (sub == SC_ComboBoxArrow)
        return QRect(whole.right() - ArrowWidth, whole.top(), ArrowWidth, whole.height());
    if (sub == SC_ComboBoxEditField)
        return QRect(whole.left() + TextIndent, rect.top(), whole.width() - ArrowWidth - TextIndent - 1,
                     rect.height());
    return rect;
}

} // namespace tk86
