// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Loads the chart module (libtk86_chart.so, with QCustomPlot and Qt Print Support under it) when the
// logger window is first made, so that a start that never opens the logger maps none of them. The
// module is looked for where the install puts it relative to the program (../lib/tk86 beside bin/
// under the install prefix), a layout the build tree mirrors for its programs and tests.
#include <QString>

class QWidget;

namespace tk86::logger {

class ChartView;

// The file the module is loaded from.
QString ChartModulePath();

// The chart, a child of parent; nullptr, with why in the system's words, when the module cannot be
// loaded. The module stays loaded for the program's life.
ChartView* LoadChart(QWidget* parent, QString& why);

// For tests: load the module from path instead (empty: from where it belongs).
void SetChartModulePath(const QString& path);

} // namespace tk86::logger
