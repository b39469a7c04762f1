// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A periodic timer with an enabled switch, an interval in milliseconds and a tick signal. Listeners of
// Tick run in the order they were connected (Qt's guarantee for one signal).
#include <QObject>

namespace tk86 {

class Timer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~Timer() override;

    virtual bool Enabled() const = 0;
    // Switching on starts a full interval; switching on an enabled timer changes nothing.
    virtual void SetEnabled(bool on) = 0;
    virtual int Interval() const = 0;
    // On an enabled timer a new interval starts counting from now.
    virtual void SetInterval(int ms) = 0;

signals:
    void Tick();
};

} // namespace tk86
