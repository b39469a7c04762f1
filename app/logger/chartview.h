// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart as the logger window and its controls use it. The chart itself (trendchart.h, on
// QCustomPlot) lives in the module libtk86_chart.so, which the logger loads when it first makes its
// window (chartloader.h): a program that never opens the logger never maps QCustomPlot or Qt Print
// Support. Only this header is shared across that boundary, so it stays small and free of Qt's
// object machinery (no signals: a callback tells of a change).
#include "app/logger/csvlog.h"
#include "app/logger/limits.h"

#include <QString>
#include <QtGlobal>
#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QObject;
class QWidget;

namespace tk86::logger {

enum class AxisMode { Shared, Second, Own };

class ChartView {
public:
    virtual ~ChartView() = default;

    // The widget to lay out (the chart itself).
    virtual QWidget* Widget() = 0;
    // The axis titles and the series' names in the language now chosen.
    virtual void Retranslate() = 0;
    // Names of the series in place of CH1 to CH4 and 设备温度; none for those.
    virtual void SetSeriesNames(std::vector<QString> names) = 0;
    // One point a series; ms since the epoch.
    virtual void Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths) = 0;
    virtual void Clear() = 0;
    // Back to following the newest points.
    virtual void Follow() = 0;
    virtual bool Following() const = 0;
    // Calls tell(following) whenever that changes, while context lives.
    virtual void OnFollowingChanged(QObject* context, std::function<void(bool)> tell) = 0;
    virtual void SetAxisMode(AxisMode mode) = 0;
    virtual AxisMode Mode() const = 0;
    // The series on the right axis in AxisMode::Second.
    virtual void SetOnSecondAxis(std::size_t series, bool right) = 0;
    // Each channel's limits, drawn as a band between them.
    virtual void SetLimits(const Limits& limits) = 0;
    // Saves the chart at its size: PNG or PDF by the name's suffix. False when it could not be written.
    virtual bool Export(const QString& path) = 0;
};

// The module's one entry point: makes the chart as a child of parent.
using CreateChartFunction = ChartView* (*)(QWidget* parent);
inline constexpr char CreateChartName[] = "tk86_chart_create";

} // namespace tk86::logger
