// SPDX-License-Identifier: GPL-3.0-or-later
// The logger window's chart and its controls: the menu bar over the window and the row over the chart.
#include "app/logger/chartcontrols.h"
#include "app/logger/chartloader.h"
#include "app/logger/frmLogger.h"
#include "app/logger/nochart.h"
#include "app/window/frmMain.h"

#include <QHBoxLayout>
#include <QMenuBar>
#include <QVBoxLayout>

void frmLogger::MakeChart() {
    logChart = tk86::logger::LoadChart(this, chartMissing_);
    if (logChart) return;
    // Logging goes on without it; the window says why there is no chart.
    if (chartMissing_.isEmpty()) chartMissing_ = tk86::logger::ChartModulePath();
    logChart = new tk86::logger::NoChart(chartMissing_, this);
}

void frmLogger::SetUpChart(QVBoxLayout& layout) {
    chart_ = new tk86::logger::ChartControls(*this, *logChart, *logFile);
    if (!chartMissing_.isEmpty()) chart_->ChartUnavailable();
    layout.setMenuBar(chart_->MenuBar());
    layout.insertLayout(layout.indexOf(logChart->Widget()), chart_->Row());
    connect(chart_, &tk86::logger::ChartControls::StatusText, &window_, &frmMain::ShowStatusText);
    connect(chart_, &tk86::logger::ChartControls::StatsChanged, this, &frmLogger::ShowStats);
}
