// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/startuptrace.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace tk86 {
namespace {

// Writes timing marks to standard error when the environment asks for them. TraceOn looks at the
// variable once and keeps the answer, so a later change has no effect. TraceFirstPaint installs a
// FirstPaint filter, which lets one paint through and then calls TraceStartup.
bool TraceOn() {
    static const bool on = [] {
        const char* v = std::getenv("TK86_TRACE_STARTUP");
        return v && *v;
    }();
    return on;
}

// Lets the first paint run, marks its end and goes away.
class FirstPaint : public QObject {
public:
    FirstPaint(QWidget* widget, const char* mark) : QObject(widget), mark_(mark) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint) return false;
        // Removed before the resend, which would otherwise enter this filter again without end.
        // Returning true below keeps the widget from painting twice.
        watched->removeEventFilter(this);
        QCoreApplication::sendEvent(watched, event);
        TraceStartup(mark_);
        deleteLater();
        return true;
    }

private:
    const char* mark_;
};

} // namespace

void TraceStartup(const char* mark) {
    if (!TraceOn()) return;
    using namespace std::chrono;
    const double ms = duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
    std::fprintf(stderr, "tk86-startup %s %.3f\n", mark, ms);
    std::fflush(stderr);
}

void TraceFirstPaint(QWidget* widget, const char* mark) {
    if (!TraceOn() || !widget) return;
    widget->installEventFilter(new FirstPaint(widget, mark));
}

} // namespace tk86
