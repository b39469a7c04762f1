#pragma once
// Frame captions drawn hugging the frame's top edge. The controls of the frames sit close under
// their captions, as they do with SimSun's short line height; with the taller Noto CJK fonts the
// platform style would let a control cover the caption's lower part.
#include <QProxyStyle>

namespace tk86 {

class FrameTitleStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
};

// Where the caption's glyphs end up in the frame (its ink, not its line box).
QRect FrameTitleInk(const QWidget* groupBox);

} // namespace tk86
