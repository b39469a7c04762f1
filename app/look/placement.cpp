// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace tk86 {

namespace {

// Works out window positions by rectangle arithmetic; only CentreOnScreen moves a window. Along
// settles one axis for the others: in an area of 0 to 1919, a length of 800 starting at 1500 is
// pulled back to 1120. A length that fills the area takes the area's start, which also keeps the
// clamp's bounds in order.
int Along(int start, int length, int areaStart, int areaLength) {
    if (length >= areaLength) return areaStart;
    return std::clamp(start, areaStart, areaStart + areaLength - length);
}

// Gap between the logger and the main window.
constexpr int Gap = 8;

} // namespace

QPoint KeptWithin(const QRect& frame, const QRect& available) {
    return {Along(frame.left(), frame.width(), available.left(), available.width()),
            Along(frame.top(), frame.height(), available.top(), available.height())};
}

QPoint CentredWithin(const QSize& frame, const QRect& available, int slot) {
    QRect placed(QPoint(), frame);
    placed.moveCenter(available.center());
    // Slots past the room there is start over from the centre.
    const int room = std::min(available.width() - frame.width(), available.height() - frame.height()) / 2;
    // With 240 pixels of room there are 240 / 32 + 1 = 8 places: slot 7 stands 224 pixels off and
    // slot 8 is back at the centre. A frame larger than the area has negative room and takes no
    // step.
    const int steps = room >= SlotStep ? slot % (room / SlotStep + 1) : 0;
    placed.translate(steps * SlotStep, steps * SlotStep);
    return KeptWithin(placed, available);
}

QRect Beside(const QRect& anchor, const QRect& keepClear, const QSize& size, int minWidth,
             const QRect& available) {
    const int height = std::min(size.height(), available.height());
    const int top = Along(anchor.top(), height, available.top(), available.height());
    // QRect's right() is the last pixel inside, so this is the exact width left after the gap:
    // 1919 - 999 - 8 = 912, filling 1008 to 1919.
    const int right = available.right() - anchor.right() - Gap;
    const int left = anchor.left() - available.left() - Gap;
    // A window narrower than minWidth needs only its own width; the floor of 1 rejects zero or
    // negative room.
    const auto fits = [&](int room) { return room >= std::min(size.width(), std::max(minWidth, 1)); };
    if (fits(right)) {
        const int width = std::min(size.width(), right);
        return {anchor.right() + 1 + Gap, top, width, height};
    }
    if (fits(left)) {
        const int width = std::min(size.width(), left);
        return {anchor.left() - Gap - width, top, width, height};
    }
    // Over the anchor, at the screen's right edge, but clear of the part it must not cover.
    const int clear = available.right() - keepClear.right() - Gap;
    if (fits(clear)) {
        const int width = std::min(size.width(), clear);
        return {available.right() + 1 - width, top, width, height};
    }
    // No place is clear, so the window is cut to the area and may cover keepClear.
    const QSize within(std::min(size.width(), available.width()), height);
    return {KeptWithin(QRect(anchor.topLeft(), within), available), within};
}

void CentreOnScreen(QWidget* window, int slot) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // The frame's size is used because move() places the frame's corner, title bar included.
    window->move(CentredWithin(window->frameGeometry().size(), screen->availableGeometry(), slot));
}

} // namespace tk86
