// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/look/placement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace tk86 {

void CentreOnScreen(QWidget* window) {
    QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    QRect frame = window->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    window->move(frame.topLeft());
}

} // namespace tk86
