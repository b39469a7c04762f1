// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Frames drawn as classic Windows draws them: the caption hugs the frame's top edge and the frame's
// etched line runs through the middle of the caption, broken where the caption stands. The controls
// of the frames sit close under their captions, as they do with SimSun's short line height; with
// the taller Noto CJK fonts the platform style would draw the line under the whole caption, across
// the controls' tops, and let a control cover the caption's lower part.
#include <QProxyStyle>

namespace tk86 {

class FrameTitleStyle : public QProxyStyle {
    Q_OBJECT
public:
    using QProxyStyle::QProxyStyle;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;
};

// The etched line is two pixels wide: a shadow line and a light one inside it.
inline constexpr int FrameLineWidth = 2;

// Where the caption's glyphs end up in the frame (its ink, not its line box).
QRect FrameTitleInk(const QWidget* groupBox);
// The outer edge of the frame's line, in the frame's coordinates; the controls lie inside it,
// FrameLineWidth pixels in.
QRect FrameBorder(const QWidget* groupBox);

} // namespace tk86
