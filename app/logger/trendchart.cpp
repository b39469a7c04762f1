// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/trendchart.h"

#include "app/logger/loggertexts.h"
#include "app/logger/zoneticker.h"
#include "platform/localtext.h"

#include <QDateTime>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tk86::logger {

namespace {

// Indexed by series: the same entry colours a series' line, its dots, its own axis and, for a
// channel, its limit band and dashed limit lines.
const std::array<QColor, ValueCount> Colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                               QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                               QColor(0x7f, 0x7f, 0x7f)};
const QColor Frame(0xa0, 0xa0, 0xa0);
// One pixel: QCustomPlot strokes a wider pen through Qt's outline stroker, which costs 2.5 s a redraw
// with 5 × 604 800 points (7 days at 1 s) where a 1 px pen takes 14 ms (bench_logger).
constexpr double LineWidth = 1;
constexpr double DotSize = 5;
// A hidden series' legend entry: swatch and text faded to these alphas.
constexpr int FadedSwatch = 60;
constexpr int FadedText = 90;
// A limit band's fill.
constexpr int BandAlpha = 28;
// The shortest time span shown (s): a few points still get a readable axis.
constexpr double MinSpan = 10;
// A time label's room on the axis (px), for the number of ticks.
constexpr int TickRoom = 110;

const QString DayFormat = QStringLiteral("HH:mm:ss");
const QString DaysFormat = QStringLiteral("MM-dd HH:mm");
const QString CursorTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// The value span for data from lo to hi, padded on both sides by 5 % of its height, at least 0.5 °C,
// so a line never runs along the plot's edge. No data shows 0 to 50 °C.
QCPRange Padded(bool any, QCPRange data) {
    if (!any) return {0, 50};
    // Data from 20 to 60 °C gets 2 °C on both sides, so 18 to 62. A flat line at 25 °C has no
    // height, falls back to the 0.5 minimum and shows 24.5 to 25.5, which also keeps the span from
    // being zero.
    const double pad = std::max(0.5, data.size() * 0.05);
    return {data.lower - pad, data.upper + pad};
}

QString ValueText(double v) {
    return std::isnan(v) ? text::NoValue() : QString::number(v, 'f', 1);
}

} // namespace

// The axes' rangeChanged handlers read adjusting_ to tell the chart's own range changes from the
// user's. The earlier value is put back rather than false, so a nested call does not end the
// protection of the outer one.
template <typename F> void TrendChart::Adjusting(F&& change) {
    const bool was = adjusting_;
    adjusting_ = true;
    change();
    adjusting_ = was;
}

TrendChart::TrendChart(QWidget* parent) : QCustomPlot(parent), pending_(new QTimer(this)) {
    setObjectName(QStringLiteral("logChart"));
    // Drawing only: its timing is no rule of the logger's, so Qt's own timer serves.
    pending_->setSingleShot(true);
    // With no delay the timer fires once control is back in the event loop. All points appended
    // before that share the single Rebuild it triggers.
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &TrendChart::Rebuild);
    // Without tracking, Qt sends move events only while a button is held, and mouseMoveEvent shows
    // the cursor only when none is.
    setMouseTracking(true);
    // Lets the chart take the keyboard focus by click or Tab, which keyPressEvent needs to see the
    // Home key.
    setFocusPolicy(Qt::StrongFocus);
    setInteractions(QCP::iRangeDrag | QCP::iRangeZoom);
    setNoAntialiasingOnDrag(true);
    visible_.fill(true);
    right_[ValueCount - 1] = true; // the internal temperature

    ticker_ = QSharedPointer<ZoneTicker>::create();
    ticker_->setDateTimeFormat(DayFormat);
    xAxis->setTicker(ticker_);

    // The legend as a row under the plot, centred between two empty cells.
    axisRect()->insetLayout()->take(legend);
    auto* row = new QCPLayoutGrid;
    plotLayout()->addElement(1, 0, row);
    // A stretch factor near zero keeps the legend row at its minimum height and leaves the
    // remaining height to the plot. The legend's column below gets the same treatment, so the two
    // empty cells share the spare width and centre it.
    plotLayout()->setRowStretchFactor(1, 0.001);
    row->addElement(0, 0, new QCPLayoutElement(this));
    row->addElement(0, 1, legend);
    row->addElement(0, 2, new QCPLayoutElement(this));
    row->setColumnStretchFactor(1, 0.001);
    row->setMargins(QMargins(0, 0, 0, 4));
    legend->setVisible(true);
    legend->setBorderPen(Qt::NoPen);
    legend->setBrush(Qt::NoBrush);
    legend->setFillOrder(QCPLayoutGrid::foColumnsFirst);
    legend->setWrap(static_cast<int>(ValueCount));
    legend->setColumnSpacing(12);

    // The plot's two built-in value axes serve the first two series. The added ones alternate by
    // index: series 2 left, 3 right, 4 left.
    own_[0] = yAxis;
    own_[1] = yAxis2;
    for (std::size_t s = 2; s < ValueCount; ++s)
        own_[s] = axisRect()->addAxis(s % 2 ? QCPAxis::atRight : QCPAxis::atLeft);
    for (QCPAxis* axis : own_) {
        axis->setTickLabels(true);
        // Drags, wheel zooms and box zooms all arrive here as range changes. One made outside
        // Adjusting counts as the user's and stops the view from following.
        connect(axis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this] {
            if (!adjusting_) SetFollowing(false);
        });
    }
    connect(xAxis, qOverload<const QCPRange&>(&QCPAxis::rangeChanged), this, [this](const QCPRange& r) {
        // Spans longer than a day (86400 s) need the date in the tick labels. A span of exactly
        // one day still shows the time with seconds.
        ticker_->setDateTimeFormat(r.size() > 86400 ? DaysFormat : DayFormat);
        if (!adjusting_) SetFollowing(false);
    });

    // The limit bands below the lines, above the grid.
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        QColor fill = Colors[c];
        fill.setAlpha(BandAlpha);
        bands_[c] = new QCPItemRect(this);
        bands_[c]->setLayer(QStringLiteral("grid"));
        bands_[c]->setPen(Qt::NoPen);
        bands_[c]->setBrush(fill);
        bands_[c]->setSelectable(false);
        for (auto& line : limitLines_[c]) {
            line = new QCPItemStraightLine(this);
            line->setLayer(QStringLiteral("grid"));
            line->setPen(QPen(Colors[c], 1, Qt::DashLine));
            line->setSelectable(false);
        }
    }

    for (std::size_t s = 0; s < ValueCount; ++s) {
        // The value axis given here is provisional: ApplyAxes moves both graphs of a series to the
        // axis its mode calls for.
        lines_[s] = addGraph(xAxis, yAxis);
        lines_[s]->setPen(QPen(Colors[s], LineWidth));
        dots_[s] = addGraph(xAxis, yAxis);
        dots_[s]->setLineStyle(QCPGraph::lsNone);
        dots_[s]->setScatterStyle(QCPScatterStyle(QCPScatterStyle::ssDisc, Colors[s], Colors[s], DotSize));
        // One legend entry a series: the line's entry stands for the dots too.
        dots_[s]->removeFromLegend();
    }

    // The cursor on a layer of its own: moving it repaints that layer only, not a week of lines.
    addLayer(QStringLiteral("cursor"), layer(QStringLiteral("legend")), QCustomPlot::limAbove);
    cursorLayer_ = layer(QStringLiteral("cursor"));
    // A buffered layer has a paint buffer of its own, which is what lets cursorLayer_->replot()
    // leave the other layers alone.
    cursorLayer_->setMode(QCPLayer::lmBuffered);
    cursorLine_ = new QCPItemStraightLine(this);
    cursorLine_->setLayer(cursorLayer_);
    cursorLine_->setPen(QPen(QColor(0x40, 0x40, 0x40), 1, Qt::DashLine));
    cursorLabel_ = new QCPItemText(this);
    cursorLabel_->setLayer(cursorLayer_);
    // Placed in widget pixels, since ShowCursor offsets the label from the line by a fixed
    // distance whatever the zoom.
    cursorLabel_->position->setType(QCPItemPosition::ptAbsolute);
    cursorLabel_->setTextAlignment(Qt::AlignLeft);
    cursorLabel_->setPadding(QMargins(5, 3, 5, 3));
    cursorLabel_->setPen(QPen(Frame));
    cursorLabel_->setBrush(QColor(255, 255, 255, 235));
    cursorLabel_->setClipToAxisRect(false);
    cursorLine_->setVisible(false);
    cursorLabel_->setVisible(false);

    // These calls come last because they touch the graphs, limit items and cursor label made
    // above. Retranslate fills in the names, applies the axes again for their titles and ends with
    // the first Rebuild.
    ApplyAxes();
    ApplyFonts();
    Retranslate();
}

TrendChart::~TrendChart() = default;

void TrendChart::Retranslate() {
    xAxis->setLabel(text::TimeAxis());
    tempTitle_ = text::TempAxis();
    // A custom name wins where there is one. A list shorter than the series leaves the remaining
    // ones with their default names, and an empty list restores all defaults.
    for (std::size_t s = 0; s < ValueCount; ++s)
        names_[s] = s < customNames_.size() ? customNames_[s]
                    : s < 4                 ? QStringLiteral("CH%1").arg(s + 1)
                                            : text::InternalSeries();
    // Axis titles are built from names_ in ApplyAxes and legend texts in Rebuild, so both must run
    // after the names change.
    ApplyAxes();
    Rebuild();
}

void TrendChart::SetSeriesNames(std::vector<QString> names) {
    customNames_ = std::move(names);
    Retranslate();
}

QSize TrendChart::sizeHint() const {
    return {640, 360};
}

QSize TrendChart::minimumSizeHint() const {
    return {320, 200};
}

// Adds exactly one point to each line, NaN for a missing value, so one index means the same row in
// all series; ShowCursor and PointCount rely on that. Rows are expected in time order, as the last
// stored point is taken for the previous row. For gap, 25.1, 25.2: 25.1 is stored as a dot and a
// line point, then 25.2 removes the dot because the line now joins the two. Had a gap followed
// instead, the dot would stay.
void TrendChart::Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths) {
    // The chart's keys are seconds, the unit QCustomPlot's date ticker works in. XRange and Pieces
    // multiply by 1000 to give milliseconds back.
    const double key = static_cast<double>(ms) / 1000.0;
    for (std::size_t s = 0; s < ValueCount; ++s) {
        QCPGraph* line = lines_[s];
        const bool first = line->dataCount() == 0;
        // Testing first before looking at the last point keeps an empty container from being read.
        const bool afterGap = first || std::isnan((line->data()->constEnd() - 1)->value);
        if (!tenths[s]) {
            line->addData(key, std::numeric_limits<double>::quiet_NaN());
            continue;
        }
        const double v = *tenths[s] / 10.0;
        // A value after a gap is a dot until the next one joins it into a line.
        if (afterGap)
            dots_[s]->addData(key, v);
        else if (dots_[s]->dataCount() > 0 &&
                 (dots_[s]->data()->constEnd() - 1)->key == (line->data()->constEnd() - 1)->key)
            dots_[s]->data()->remove((dots_[s]->data()->constEnd() - 1)->key);
        // Must come after the dot check above, which compares the last dot with the line's last
        // point while that is still the previous row.
        line->addData(key, v);
        // The first value starts the range by itself. Expanding the default range of 0 to 0 would
        // pull 0 °C into the fitted axis.
        if (!hasExtent_[s]) {
            extent_[s] = QCPRange(v, v);
            hasExtent_[s] = true;
        } else {
            extent_[s].expand(v);
        }
    }
    if (!pending_->isActive()) pending_->start();
}

std::size_t TrendChart::PointCount() const {
    // Any series would do, since Append lengthens them all together.
    return static_cast<std::size_t>(lines_[0]->dataCount());
}

void TrendChart::Clear() {
    for (std::size_t s = 0; s < ValueCount; ++s) {
        lines_[s]->data()->clear();
        dots_[s]->data()->clear();
        // Dropping the flag is enough: the next value overwrites the old extent.
        hasExtent_[s] = false;
    }
    HideCursor();
    // Before Rebuild, which fits the ranges only while following. Limits, hidden series and the
    // axis mode survive a Clear.
    SetFollowing(true);
    Rebuild();
}

void TrendChart::Settle() const {
    // A viewport that differs from the widget's rectangle means a resize has not been laid out
    // yet, so positions would be stale even with no new points.
    if (!pending_->isActive() && viewport() == rect()) return;
    // The drawn state is a cache of the points: bringing it up to date changes nothing they say.
    const_cast<TrendChart*>(this)->Rebuild();
}

void TrendChart::Rebuild() {
    // A rebuild run directly, by Settle for instance, also covers the one the timer was due to
    // make.
    pending_->stop();
    if (viewport() != rect()) setViewport(rect());
    // The names go in before WrapLegend, which measures the entries' widths with the new texts.
    for (std::size_t s = 0; s < ValueCount; ++s)
        lines_[s]->setName(LegendText(s));
    // Once the user has zoomed or panned, new points are added without moving the view.
    if (following_) FitRanges();
    WrapLegend();
    replot();
}

// Fits time to the whole run and the value axes to the extents of the shown series they carry.
// Runs inside Adjusting, so these changes do not end the following.
void TrendChart::FitRanges() {
    Adjusting([this] {
        const auto* data = lines_[0]->data().data();
        if (data->isEmpty()) {
            const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
            xAxis->setRange(now, now + MinSpan);
        } else {
            const double first = data->constBegin()->key;
            const double last = (data->constEnd() - 1)->key;
            // A run shorter than MinSpan is widened to the right: a single point at 1000 s shows
            // 1000 to 1010.
            xAxis->setRange(first, std::max(last, first + MinSpan));
        }
        for (QCPAxis* axis : own_) {
            bool any = false, used = false;
            QCPRange span;
            for (std::size_t s = 0; s < ValueCount; ++s) {
                if (AxisOf(s) != axis || !visible_[s]) continue;
                // Set even without data, so an axis whose shown series have no value yet still
                // gets the default range from Padded.
                used = true;
                if (!hasExtent_[s]) continue;
                if (!any)
                    span = extent_[s];
                else
                    span.expand(extent_[s]);
                any = true;
            }
            // The left axis stays visible with no shown series on it, so it needs a range too.
            // Other unused axes are hidden and keep theirs.
            if (used || axis == yAxis) axis->setRange(Padded(any, span));
        }
    });
}

// The one place that maps the mode to an axis. Graphs, limit bands, range fitting and the range
// accessors all go through it, so they agree on where a series is read.
QCPAxis* TrendChart::AxisOf(std::size_t series) const {
    switch (mode_) {
    case AxisMode::Shared:
        return yAxis;
    case AxisMode::Second:
        return right_[series] ? yAxis2 : yAxis;
    case AxisMode::Own:
        return own_[series];
    }
    return yAxis;
}

bool TrendChart::DrawnOnRight(std::size_t series) const {
    return series < ValueCount && AxisOf(series)->axisType() == QCPAxis::atRight;
}

// Puts graphs and limits on the axes of the current mode and sets the axes' looks and titles. It
// neither fits ranges nor replots; callers do that afterwards.
void TrendChart::ApplyAxes() {
    QList<QCPAxis*> used;
    for (std::size_t s = 0; s < ValueCount; ++s) {
        QCPAxis* axis = AxisOf(s);
        lines_[s]->setValueAxis(axis);
        dots_[s]->setValueAxis(axis);
        if (visible_[s] && !used.contains(axis)) used.append(axis);
    }
    QStringList rightNames;
    for (std::size_t s = 0; s < ValueCount; ++s)
        if (right_[s]) rightNames << names_[s];
    const QPen plain(Qt::black, 0);
    for (std::size_t s = 0; s < ValueCount; ++s) {
        // own_ holds all the value axes, so this loop also hides, in the other modes, those left
        // over from AxisMode::Own.
        QCPAxis* axis = own_[s];
        const bool own = mode_ == AxisMode::Own;
        axis->setVisible(axis == yAxis || used.contains(axis));
        const QPen pen = own ? QPen(Colors[s], 0) : plain;
        axis->setBasePen(pen);
        axis->setTickPen(pen);
        axis->setSubTickPen(pen);
        axis->setTickLabelColor(pen.color());
        axis->setLabelColor(pen.color());
        if (own)
            axis->setLabel(names_[s]);
        else if (axis == yAxis)
            axis->setLabel(tempTitle_);
        else if (axis == yAxis2)
            axis->setLabel(rightNames.join(QStringLiteral(", ")));
    }
    // The left axis is shown even when unused, so it must react to drags and zooms like the
    // others.
    if (!used.contains(yAxis)) used.prepend(yAxis);
    axisRect()->setRangeDragAxes({xAxis}, used);
    axisRect()->setRangeZoomAxes({xAxis}, used);
    // A channel's band must move with its series when the axis changes, or it would be drawn
    // against the wrong scale.
    ApplyLimits();
}

void TrendChart::ApplyFonts() {
    const QFont f = font();
    for (QCPAxis* axis : axisRect()->axes()) {
        axis->setTickLabelFont(f);
        axis->setLabelFont(f);
    }
    legend->setFont(f);
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i)) item->setFont(f);
    cursorLabel_->setFont(f);
}

void TrendChart::SetLimits(const Limits& limits) {
    limits_ = limits;
    ApplyLimits();
    // A plain replot is enough because limits take no part in fitting: one outside the current
    // value range does not widen the axis.
    replot();
}

void TrendChart::ApplyLimits() {
    // Horizontally an item is pinned to the plot's edges by ratio, so it spans the width at any
    // time range. Vertically it sits at its limit, or at the given ratio if there is none. With
    // high at 300 and no low, the band runs from 30.0 °C to the bottom edge (ratio 1).
    auto place = [this](QCPItemPosition* p, std::size_t c, double ratioX, std::optional<int> value,
                        double ratioY) {
        p->setAxisRect(axisRect());
        p->setAxes(xAxis, AxisOf(c));
        p->setTypeX(QCPItemPosition::ptAxisRectRatio);
        p->setTypeY(value ? QCPItemPosition::ptPlotCoords : QCPItemPosition::ptAxisRectRatio);
        p->setCoords(ratioX, value ? *value / 10.0 : ratioY);
    };
    for (std::size_t c = 0; c < LimitChannels; ++c) {
        const Limit& l = limits_[c];
        const bool shown = visible_[c] && l.Set();
        bands_[c]->setVisible(shown);
        place(bands_[c]->topLeft, c, 0, l.high, 0);
        place(bands_[c]->bottomRight, c, 1, l.low, 1);
        const std::array<std::optional<int>, 2> at = {l.low, l.high};
        for (std::size_t i = 0; i < 2; ++i) {
            // A line whose limit is missing is still placed, but hidden.
            limitLines_[c][i]->setVisible(visible_[c] && at[i].has_value());
            place(limitLines_[c][i]->point1, c, 0, at[i], 0);
            place(limitLines_[c][i]->point2, c, 1, at[i], 0);
        }
    }
}

// As many legend entries in a row as the width holds.
void TrendChart::WrapLegend() {
    int widest = 0;
    for (int i = 0; i < legend->itemCount(); ++i)
        if (QCPAbstractLegendItem* item = legend->item(i))
            widest = std::max(widest, item->minimumOuterSizeHint().width());
    const int room = width() - 16;
    int perRow = static_cast<int>(ValueCount);
    // The widest entry stands for all. With entries 120 px wide, 12 px spacing and 500 px of room,
    // five need 648 and four 516, so three (384) go in a row. One is the floor, however narrow the
    // widget.
    while (perRow > 1 && perRow * widest + (perRow - 1) * legend->columnSpacing() > room)
        --perRow;
    if (legend->wrap() != perRow) {
        legend->setWrap(perRow);
        // Changing the wrap alone leaves existing entries in their cells; the true argument lays
        // them out again.
        legend->setFillOrder(QCPLayoutGrid::foColumnsFirst, true);
    }
    // A plot 550 px wide asks for five ticks. The minimum of two keeps a narrow one readable.
    ticker_->setTickCount(std::max(2, axisRect()->width() / TickRoom));
}

// A hidden series keeps its points and extent and goes on receiving new ones, so showing it again
// needs no reload. Its legend entry is faded, not removed, as clicking it is how the series comes
// back.
void TrendChart::SetSeriesVisible(std::size_t series, bool visible) {
    if (series >= ValueCount) return;
    visible_[series] = visible;
    lines_[series]->setVisible(visible);
    dots_[series]->setVisible(visible);
    QColor swatch = Colors[series];
    QColor ink = palette().color(QPalette::WindowText);
    if (!visible) {
        swatch.setAlpha(FadedSwatch);
        ink.setAlpha(FadedText);
    }
    lines_[series]->setPen(QPen(swatch, LineWidth));
    if (QCPPlottableLegendItem* item = legend->itemWithPlottable(lines_[series])) item->setTextColor(ink);
    // The set of axes in use may have changed: one whose last shown series was hidden disappears,
    // unless it is the left one.
    ApplyAxes();
    if (following_) FitRanges();
    Rebuild();
}

QList<QList<QPointF>> TrendChart::Pieces(std::size_t series) const {
    Settle();
    QList<QList<QPointF>> pieces;
    if (series >= ValueCount || !visible_[series]) return pieces;
    bool open = false;
    for (const QCPGraphData& d : *lines_[series]->data()) {
        // A NaN closes the piece: 25.1, NaN, 25.3, 25.4 gives two pieces, of one and two points.
        if (std::isnan(d.value)) {
            open = false;
            continue;
        }
        if (!open) pieces.append(QList<QPointF>());
        open = true;
        pieces.last().append(QPointF(d.key * 1000.0, d.value));
    }
    return pieces;
}

QString TrendChart::LegendText(std::size_t series) const {
    if (series >= ValueCount) return {};
    const auto* data = lines_[series]->data().data();
    // Takes the last point, not the last known value, so after a missed reply the legend shows the
    // no-value text instead of an outdated number.
    const double last =
        data->isEmpty() ? std::numeric_limits<double>::quiet_NaN() : (data->constEnd() - 1)->value;
    return names_[series] + QLatin1Char(' ') + ValueText(last);
}

QPointF TrendChart::XRange() const {
    Settle();
    return {xAxis->range().lower * 1000.0, xAxis->range().upper * 1000.0};
}

QPointF TrendChart::YRange() const {
    Settle();
    return {yAxis->range().lower, yAxis->range().upper};
}

QPointF TrendChart::ValueRange(std::size_t series) const {
    Settle();
    if (series >= ValueCount) return {};
    const QCPRange r = AxisOf(series)->range();
    return {r.lower, r.upper};
}

QRect TrendChart::PlotRect() const {
    Settle();
    return axisRect()->rect();
}

QRect TrendChart::LegendRect(std::size_t series) const {
    Settle();
    if (series >= ValueCount) return {};
    // The entry's rectangle comes from the layout made during the last replot, hence the Settle
    // first.
    QCPPlottableLegendItem* item = legend->itemWithPlottable(lines_[series]);
    return item ? item->outerRect() : QRect();
}

void TrendChart::SetFollowing(bool following) {
    // A drag changes ranges many times over; listeners hear of it once, at the actual switch.
    if (following_ == following) return;
    following_ = following;
    emit FollowingChanged(following);
}

void TrendChart::Follow() {
    SetFollowing(true);
    Rebuild();
}

void TrendChart::OnFollowingChanged(QObject* context, std::function<void(bool)> tell) {
    // Qt drops the connection when context is destroyed, so tell is not called after that.
    connect(this, &TrendChart::FollowingChanged, context, std::move(tell));
}

void TrendChart::SetAxisMode(AxisMode mode) {
    mode_ = mode;
    ApplyAxes();
    // The value axes fit the series they now carry, whatever the time shown.
    const QCPRange time = xAxis->range();
    FitRanges();
    // FitRanges has also set the time axis to the whole run, so the span shown before is put back.
    // Inside Adjusting, this does not end the following; if the chart is following, Rebuild then
    // fits time again.
    Adjusting([&] { xAxis->setRange(time); });
    Rebuild();
}

void TrendChart::SetOnSecondAxis(std::size_t series, bool right) {
    if (series >= ValueCount) return;
    right_[series] = right;
    // Setting the same mode again moves the series and refits the value axes. The choice is kept
    // in all modes but decides the axis only in AxisMode::Second.
    SetAxisMode(mode_);
}

int TrendChart::EntryAt(const QPoint& pos) const {
    for (std::size_t s = 0; s < ValueCount; ++s)
        if (LegendRect(s).contains(pos)) return static_cast<int>(s);
    return -1;
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    // Brings the layout up to date first, so the hit tests below use the current positions.
    Settle();
    HideCursor();
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) pressed_ = EntryAt(pos);
    // A drag with Shift draws a box to zoom to; without, it pans.
    const bool box = event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier) &&
                     axisRect()->rect().contains(pos);
    // Must precede the base handler, which starts either the box or the pan according to this
    // mode.
    setSelectionRectMode(box ? QCP::srmZoom : QCP::srmNone);
    QCustomPlot::mousePressEvent(event);
}

void TrendChart::mouseMoveEvent(QMouseEvent* event) {
    QCustomPlot::mouseMoveEvent(event);
    // The cursor is for hovering only: during a drag it would lag behind the moving plot.
    if (event->buttons() == Qt::NoButton)
        ShowCursor(event->position().toPoint());
    else
        HideCursor();
}

// A click is a press and a release on the same legend entry.
void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    QCustomPlot::mouseReleaseEvent(event);
    // Only after the base handler has finished the box and zoomed to it; changing the mode earlier
    // would cancel the box.
    setSelectionRectMode(QCP::srmNone);
    if (event->button() == Qt::LeftButton) {
        const int entry = EntryAt(event->position().toPoint());
        if (entry >= 0 && entry == pressed_) {
            const auto s = static_cast<std::size_t>(entry);
            SetSeriesVisible(s, !visible_[s]);
        }
        // Forgets the press, so a later release cannot pair with it.
        pressed_ = -1;
    }
}

void TrendChart::wheelEvent(QWheelEvent* event) {
    Settle();
    HideCursor();
    // Chosen anew at each wheel event, before the base handler zooms: horizontal is the time axis,
    // vertical the value axes.
    axisRect()->setRangeZoom((event->modifiers() & Qt::ControlModifier) ? Qt::Vertical : Qt::Horizontal);
    QCustomPlot::wheelEvent(event);
}

void TrendChart::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier) {
        Follow();
        return;
    }
    QCustomPlot::keyPressEvent(event);
}

void TrendChart::leaveEvent(QEvent* event) {
    HideCursor();
    QCustomPlot::leaveEvent(event);
}

void TrendChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        ApplyFonts();
        Rebuild();
    }
    QCustomPlot::changeEvent(event);
}

// In place of QCustomPlot's own, which replots before the legend and ticks fit the new size: one
// replot, not two.
void TrendChart::resizeEvent(QResizeEvent*) {
    // The base handler is not called, so it is Rebuild that gives the viewport its new size.
    Rebuild();
}

// The line snaps to the row nearest the cursor; the label gives that row's time and values.
void TrendChart::ShowCursor(const QPoint& pos) {
    Settle();
    const QRect plot = axisRect()->rect();
    const auto* data = lines_[0]->data().data();
    if (!plot.contains(pos) || data->isEmpty()) {
        HideCursor();
        return;
    }
    const double key = xAxis->pixelToCoord(pos.x());
    auto it = std::lower_bound(data->constBegin(), data->constEnd(), key,
                               [](const QCPGraphData& d, double k) { return d.key < k; });
    // lower_bound gives the first row at or after the mouse; the row before may be nearer. With
    // rows at 10 and 11 s, 10.4 steps back to 10, while a tie at 10.5 stays on 11. Past the last
    // row it steps back to that one, which exists since empty data returned above.
    if (it == data->constEnd() || (it != data->constBegin() && key - (it - 1)->key < it->key - key)) --it;
    // Valid for the other series too, as Append gives them the same rows.
    const int index = static_cast<int>(it - data->constBegin());
    const double at = it->key;
    QString label = LocalTimeText(std::llround(at * 1000.0), CursorTimeFormat);
    for (std::size_t s = 0; s < ValueCount; ++s)
        if (visible_[s])
            label += QLatin1Char('\n') + names_[s] + QLatin1Char(' ') +
                     ValueText(lines_[s]->data()->at(index)->value);
    // A straight line runs on beyond its two points, so the values 0 and 1 only make it vertical.
    cursorLine_->point1->setCoords(at, 0);
    cursorLine_->point2->setCoords(at, 1);
    cursorLabel_->setText(label);
    const double px = xAxis->coordToPixel(at);
    // In the right half of the plot the label goes to the left of the line, where there is more
    // room.
    const bool leftOf = px > plot.center().x();
    cursorLabel_->setPositionAlignment((leftOf ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    cursorLabel_->position->setCoords(px + (leftOf ? -8 : 8), plot.top() + 6);
    cursorLine_->setVisible(true);
    cursorLabel_->setVisible(true);
    cursorLayer_->replot();
}

void TrendChart::HideCursor() {
    // Runs on every move with a button held, so it repaints only when there is something to hide.
    if (!cursorLine_->visible() && !cursorLabel_->visible()) return;
    cursorLine_->setVisible(false);
    cursorLabel_->setVisible(false);
    cursorLayer_->replot();
}

bool TrendChart::CursorShown() const {
    return cursorLabel_->visible();
}

QString TrendChart::CursorText() const {
    return cursorLabel_->visible() ? cursorLabel_->text() : QString();
}

bool TrendChart::Export(const QString& path) {
    Settle();
    // Keeps the cursor line and label out of the saved picture.
    HideCursor();
    // The suffix is matched without regard to case, so "PNG" works as well. Any other suffix gives
    // false and writes nothing.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("png")) return savePng(path, width(), height());
    if (suffix == QLatin1String("pdf")) return savePdf(path, width(), height());
    return false;
}

} // namespace tk86::logger
