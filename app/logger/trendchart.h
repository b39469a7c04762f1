// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The logger's chart, on QCustomPlot: CH1 to CH4 and the internal temperature against local time,
// one graph each, every point kept (QCustomPlot thins what it draws to the pixels). A missed value is
// a gap (NaN breaks a line); a value with gaps on both sides shows as a dot. Under the plot a legend
// row shows each series' last value; clicking an entry hides or shows its series.
//
// The view follows the newest points (the whole run, the value axes fitted to it) until the user
// zooms or pans: the wheel zooms time, Ctrl+wheel the value axes, a drag pans, a drag with Shift
// zooms to its box; Follow (or Home) returns. Over the plot a vertical line and a label give each
// shown series' value at the point under the cursor. The value axes: one for all, a second one on
// the right for the series picked for it, or one for each series.
//
// Built into the module libtk86_chart.so (the logger loads it through chartview.h's entry point).
#include "app/logger/chartview.h"

#include <QList>
#include <QPointF>
#include <QRect>
#include <array>
#include <qcustomplot.h>
#include <vector>

class QTimer;

namespace tk86::logger {

class TrendChart : public QCustomPlot, public ChartView {
    Q_OBJECT
public:
    explicit TrendChart(QWidget* parent = nullptr);
    ~TrendChart() override;
    QWidget* Widget() override { return this; }
    // The axis titles and the series' names in the language now chosen.
    void Retranslate() override;
    // Names of the series in place of CH1 to CH4 and 设备温度 (the chart of one channel of several
    // stations); none for those.
    void SetSeriesNames(std::vector<QString> names) override;

    // One point a series; ms since the epoch. Drawn once the event loop runs, so a burst of points
    // (a record being loaded) costs one redraw.
    void Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths) override;
    void Clear() override;
    std::size_t PointCount() const;

    void SetSeriesVisible(std::size_t series, bool visible);
    bool SeriesVisible(std::size_t series) const { return series < ValueCount && visible_[series]; }
    // A shown series' line pieces between gaps, x in ms (a lone value is a one-point piece); none
    // for a hidden series.
    QList<QList<QPointF>> Pieces(std::size_t series) const;
    QString LegendText(std::size_t series) const;

    // The ranges now: time in ms since the epoch; the left value axis; a series' own value axis.
    QPointF XRange() const;
    QPointF YRange() const;
    QPointF ValueRange(std::size_t series) const;
    // Where things are drawn, in the widget's coordinates: the plot area, a series' legend entry.
    QRect PlotRect() const;
    QRect LegendRect(std::size_t series) const;

    // Back to following the newest points.
    void Follow() override;
    bool Following() const override { return following_; }
    void OnFollowingChanged(QObject* context, std::function<void(bool)> tell) override;

    void SetAxisMode(AxisMode mode) override;
    AxisMode Mode() const override { return mode_; }
    // The series on the right axis in AxisMode::Second.
    void SetOnSecondAxis(std::size_t series, bool right) override;
    bool OnSecondAxis(std::size_t series) const { return series < ValueCount && right_[series]; }
    // True when the series' values are read off an axis on the right.
    bool DrawnOnRight(std::size_t series) const;

    // Each channel's limits, drawn as a band between them.
    void SetLimits(const Limits& limits) override;

    // The value line under the cursor and its label's text.
    bool CursorShown() const;
    QString CursorText() const;

    // Saves the chart at its size: PNG or PDF by the name's suffix. False when it could not be written.
    bool Export(const QString& path) override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void FollowingChanged(bool following);

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    // Legend texts, the followed ranges and a replot, from the points as they are now.
    void Rebuild();
    // Rebuilds now if points came since the last rebuild.
    void Settle() const;
    void FitRanges();
    void ApplyAxes();
    void ApplyFonts();
    void ApplyLimits();
    void WrapLegend();
    QCPAxis* AxisOf(std::size_t series) const;
    int EntryAt(const QPoint& pos) const;
    void ShowCursor(const QPoint& pos);
    void HideCursor();
    void SetFollowing(bool following);
    // Sets a range without the user's change ending the following.
    template <typename F> void Adjusting(F&& change);

    std::array<QCPGraph*, ValueCount> lines_{};
    // Values with gaps on both sides: a line draws nothing for them.
    std::array<QCPGraph*, ValueCount> dots_{};
    // Each series' lowest and highest value so far: fitting an axis without a pass over the points.
    std::array<QCPRange, ValueCount> extent_{};
    std::array<bool, ValueCount> hasExtent_{};
    std::array<bool, ValueCount> visible_{};
    std::array<bool, ValueCount> right_{};
    // The value axis of each series in AxisMode::Own (the first two are the plot's left and right).
    std::array<QCPAxis*, ValueCount> own_{};
    AxisMode mode_ = AxisMode::Shared;
    Limits limits_{};
    std::array<QCPItemRect*, LimitChannels> bands_{};
    std::array<std::array<QCPItemStraightLine*, 2>, LimitChannels> limitLines_{};

    QSharedPointer<QCPAxisTickerDateTime> ticker_;
    QCPLayer* cursorLayer_ = nullptr;
    QCPItemStraightLine* cursorLine_ = nullptr;
    QCPItemText* cursorLabel_ = nullptr;

    QString tempTitle_;
    std::array<QString, ValueCount> names_;
    std::vector<QString> customNames_;

    bool following_ = true;
    bool adjusting_ = false;
    int pressed_ = -1; // the legend entry the left button went down on
    QTimer* pending_;  // a rebuild is due
};

} // namespace tk86::logger
