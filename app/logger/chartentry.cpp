// SPDX-License-Identifier: GPL-3.0-or-later
// The chart module's entry point, looked up by name when the logger loads the module.
#include "app/logger/trendchart.h"

#include <string_view>
#include <type_traits>

extern "C" tk86::logger::ChartView* tk86_chart_create(QWidget* parent) {
    return new tk86::logger::TrendChart(parent);
}

// What the loader looks up and calls is this function, by this name and of this type.
static_assert(std::string_view(tk86::logger::CreateChartName) == "tk86_chart_create");
static_assert(std::is_same_v<decltype(&tk86_chart_create), tk86::logger::CreateChartFunction>);
