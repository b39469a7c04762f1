// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A window's controls, timers and helpers found by objectName, the way anyone driving the window
// finds them.
#include "app/monitor/monitorbox.h"
#include "detect/cAutoComm.h"
#include "platform/timer.h"
#include "serial/cComm.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QPushButton>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace tests {

inline const QObject* Raw(const QObject* window) {
    return window;
}
template <class U> const QObject* Raw(const std::unique_ptr<U>& window) {
    return window.get();
}

// The child of `window` named `name`, or nullptr (the serial port object after the unload, the
// auto-search engine outside a search).
template <class T, class W> T* Find(const W& window, const char* name) {
    return Raw(window)->template findChild<T*>(QString::fromLatin1(name));
}

// The child of `window` named `name`; a test that names a control the window lacks stops at once.
template <class T, class W> T* Ctl(const W& window, const char* name) {
    T* found = Find<T>(window, name);
    if (!found) qFatal("no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

// The reply the window awaits now (its pending command code).
template <class W> int Pending(const W& window) {
    return Raw(window)->property("PendingCmd").toInt();
}

} // namespace tests
