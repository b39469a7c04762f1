// SPDX-License-Identifier: GPL-3.0-or-later
// The logger window's chart controls: the menu bar over the window and the row over the chart.
#include "app/logger/chartcontrols.h"
#include "app/logger/frmLogger.h"
#include "app/logger/trendchart.h"
#include "app/window/frmMain.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

void frmLogger::SetUpChart(QVBoxLayout& layout) {
    chart_ = new tk86::logger::ChartControls(*this, *logChart, *logFile);
    layout.setMenuBar(chart_->MenuBar());
    layout.insertLayout(layout.indexOf(logChart), chart_->Row());
    connect(chart_, &tk86::logger::ChartControls::StatusText, &window_, &frmMain::ShowStatusText);
    connect(chart_, &tk86::logger::ChartControls::StatsChanged, this, &frmLogger::ShowStats);
}
