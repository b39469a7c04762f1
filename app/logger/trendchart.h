// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's live chart: CH1 to CH4 and the internal temperature against local time, painted by
// the widget itself. It keeps every point (a day at 1 s is 86 400 a series) and draws them thinned to
// one low and one high per pixel column (decimate.h), so a redraw costs what a screenful costs. A
// missed value is a gap: each series is drawn as several line pieces. Under the plot a legend row
// shows each series' last value; clicking an entry hides or shows its series.
#include "app/logger/chartscale.h"
#include "app/logger/csvlog.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <QStringList>
#include <QWidget>
#include <array>
#include <vector>

class QPainter;
class QTimer;

namespace tk86::logger {

class TrendChart : public QWidget {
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
    // What is drawn now: the line pieces of a series (a lone value is a one-point piece, drawn as a
    // dot), and its legend text.
    QList<QList<QPointF>> Pieces(std::size_t series) const;
    QString LegendText(std::size_t series) const;
    // The axes' ranges: x in ms since the epoch.
    QPointF XRange() const;
    QPointF YRange() const;
    // Where things are drawn, in the widget's coordinates: the plot area, a series' legend entry.
    QRect PlotRect() const;
    QRect LegendRect(std::size_t series) const;
    // The time between labelled ticks on the time axis now.
    qint64 TimeStepMs() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // Axes, layout and thinned lines from the points and the widget's size and font; then a repaint.
    void Rebuild();
    void Recompute();
    // Rebuilds now if points came since the last rebuild.
    void Settle() const;
    void LayOut();
    int EntryAt(const QPoint& pos) const;
    // Axis units to the plot's pixels, as last laid out.
    AxisMap XMap() const;
    AxisMap YMap() const;
    void PaintAxes(QPainter& p) const;
    void PaintLines(QPainter& p) const;
    void PaintLegend(QPainter& p) const;

    std::vector<double> times_;
    std::array<std::vector<float>, ValueCount> values_;
    // Each series' lowest and highest value so far: the value axis without a pass over the points.
    std::array<Span, ValueCount> extent_;
    std::array<bool, ValueCount> visible_{};
    std::array<QList<QList<QPointF>>, ValueCount> pieces_;

    // The texts, as of the last Retranslate.
    QString timeTitle_, tempTitle_;
    std::array<QString, ValueCount> names_;

    // The layout of the last rebuild.
    Span time_;
    ValueTicks yTicks_;
    qint64 timeStep_ = 1000;
    QRect plot_;
    std::array<QRect, ValueCount> legend_;
    int yLabelWidth_ = 0;
    int timeLabelWidth_ = 0; // "00:00:00" in the font
    int swatch_ = 6;         // a legend entry's colour square

    int pressed_ = -1; // the legend entry the left button went down on
    QTimer* pending_;  // a rebuild is due
};

} // namespace tk86::logger
