// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A drop-down list whose arrow takes less of its width, for a box too narrow for its entries in
// the window's face: the 65 pixel port list shows "COM12" whole in a 9 pt Noto CJK face only when
// its arrow gives up a few pixels to the text (SimSun's narrower figures fitted the stock arrow).
#include <QProxyStyle>

namespace tk86 {

class CompactComboStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
};

} // namespace tk86
