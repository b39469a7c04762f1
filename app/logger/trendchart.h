// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's live chart: CH1 to CH4 and the internal temperature against local time. It keeps every
// point (a day at 1 s is 86 400 a series) and draws them thinned to one low and one high per pixel
// column (decimate.h), so a redraw costs what a screenful costs. A missed value is a gap: each series
// is drawn as several line pieces, the first of which carries the legend marker. Clicking a marker
// hides or shows its series; the marker shows the series' last value.
#include "app/logger/csvlog.h"

#include <QChartView>
#include <QList>
#include <QPointF>
#include <array>
#include <vector>

class QChart;
class QDateTimeAxis;
class QLineSeries;
class QTimer;
class QValueAxis;

namespace tk86::logger {

class TrendChart : public QChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);
    ~TrendChart() override;
    // The axis titles and the series' names in the language now chosen.
    void Retranslate();

    // One point a series; ms since the epoch. The lines are redrawn once the event loop runs, so a
    // burst of points costs one redraw.
    void Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths);
    void Clear();
    std::size_t PointCount() const { return times_.size(); }

    void SetSeriesVisible(std::size_t series, bool visible);
    bool SeriesVisible(std::size_t series) const { return visible_[series]; }
    // What is drawn now: the line pieces of a series, and its legend text.
    QList<QList<QPointF>> Pieces(std::size_t series) const;
    QString LegendText(std::size_t series) const;
    // The axes' ranges: x in ms since the epoch.
    QPointF XRange() const;
    QPointF YRange() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void Rebuild();
    // Rebuilds now if points came since the last rebuild.
    void Settle() const;
    void UpdateLegend(std::size_t series);
    QLineSeries* Piece(std::size_t series, std::size_t index);

    QChart* chart_;
    QDateTimeAxis* xAxis_;
    QValueAxis* yAxis_;
    std::vector<double> times_;
    std::array<std::vector<float>, ValueCount> values_;
    std::array<std::vector<QLineSeries*>, ValueCount> pieces_;
    std::array<std::size_t, ValueCount> used_{}; // pieces holding points now
    std::array<bool, ValueCount> visible_{};
    QTimer* pending_; // a rebuild is due
};

} // namespace tk86::logger
