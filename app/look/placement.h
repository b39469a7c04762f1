// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the windows go on the screen: always within its available area (a window larger than it
// keeps its top-left corner, and so its title bar, on it), a second instance of the program a step
// down and right of the first, and the data logger beside the main window.
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace tk86 {

// The top-left corner that keeps a window of `frame` within `available`, moved as little as
// possible; along a side it is too large for, it starts at the area's start.
QPoint KeptWithin(const QRect& frame, const QRect& available);

// A window of `frame` size centred on `available`, `slot` steps (SlotStep pixels each) down and
// right of the centre, within the area.
inline constexpr int SlotStep = 32;
QPoint CentredWithin(const QSize& frame, const QRect& available, int slot = 0);

// A window of `size` (frame included) next to `anchor`: to its right or left where the area has
// room for it (narrowed down to `minWidth` if need be), else at the area's edge clear of
// `keepClear` (a part of the anchor it must not cover), else within the area as it can.
QRect Beside(const QRect& anchor, const QRect& keepClear, const QSize& size, int minWidth,
             const QRect& available);

// Moves a top-level window to the middle of its screen's available area (its instance's slot away),
// within that area.
void CentreOnScreen(QWidget* window, int slot = 0);

} // namespace tk86
