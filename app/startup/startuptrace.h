// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Opt-in timing marks of the start-up, for the start-up benchmark: with TK86_TRACE_STARTUP set to a
// non-empty value, each mark prints "tk86-startup <mark> <monotonic ms>" on standard error. Without
// it a mark costs one cached test.
class QWidget;

namespace tk86 {

void TraceStartup(const char* mark);
// Marks the end of the widget's first paint (the moment it is on screen), when tracing is on.
void TraceFirstPaint(QWidget* widget, const char* mark);

} // namespace tk86
