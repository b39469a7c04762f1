// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What stands in the chart's place when the chart module cannot be loaded: it says so, and why, and
// takes the points without drawing them, so that logging to the CSV file goes on as before.
#include "app/logger/chartview.h"

#include <QLabel>

namespace tk86::logger {

class NoChart : public QLabel, public ChartView {
public:
    // why: the loader's reason, shown as it is.
    NoChart(const QString& why, QWidget* parent);

    QWidget* Widget() override { return this; }
    void Retranslate() override;
    void SetSeriesNames(std::vector<QString>) override {}
    void Append(qint64, const std::array<std::optional<int>, ValueCount>&) override {}
    void Clear() override {}
    void Follow() override {}
    bool Following() const override { return true; }
    void OnFollowingChanged(QObject*, std::function<void(bool)>) override {}
    void SetAxisMode(AxisMode mode) override { mode_ = mode; }
    AxisMode Mode() const override { return mode_; }
    void SetOnSecondAxis(std::size_t, bool) override {}
    void SetLimits(const Limits&) override {}
    bool Export(const QString&) override { return false; }

    QSize sizeHint() const override;

private:
    QString why_;
    AxisMode mode_ = AxisMode::Shared;
};

} // namespace tk86::logger
