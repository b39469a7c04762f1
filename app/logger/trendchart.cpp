// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/trendchart.h"

#include "app/logger/decimate.h"
#include "app/logger/loggertexts.h"

#include <QDateTime>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tk86::logger {

namespace {

const std::array<QColor, ValueCount> Colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                               QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                               QColor(0x7f, 0x7f, 0x7f)};
const QColor Grid(0xe4, 0xe4, 0xe4);
const QColor Frame(0xa0, 0xa0, 0xa0);
constexpr int TickLength = 4;
constexpr double LineWidth = 1.5;
constexpr double DotRadius = 2.5;
// How far (px) a point may lie off the straight segment drawn past it.
constexpr double StraightEnough = 0.25;
// A hidden series' legend entry: swatch and text faded to these alphas.
constexpr int FadedSwatch = 60;
constexpr int FadedText = 90;

const QString TimeFormat = QStringLiteral("HH:mm:ss");

constexpr Span NoData = {std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};

} // namespace

TrendChart::TrendChart(QWidget* parent) : QWidget(parent), pending_(new QTimer(this)) {
    setObjectName(QStringLiteral("logChart"));
    // Drawing only: its timing is no rule of the logger's, so Qt's own timer serves.
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &TrendChart::Rebuild);
    visible_.fill(true);
    extent_.fill(NoData);
    Retranslate();
}

TrendChart::~TrendChart() = default;

void TrendChart::Retranslate() {
    timeTitle_ = text::TimeAxis();
    tempTitle_ = text::TempAxis();
    for (std::size_t s = 0; s < ValueCount; ++s)
        names_[s] = s < 4 ? QStringLiteral("CH%1").arg(s + 1) : text::InternalSeries();
    Rebuild();
}

QSize TrendChart::sizeHint() const {
    return {640, 360};
}

QSize TrendChart::minimumSizeHint() const {
    return {320, 200};
}

void TrendChart::Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths) {
    times_.push_back(static_cast<double>(ms));
    for (std::size_t s = 0; s < ValueCount; ++s) {
        if (tenths[s]) {
            const float v = static_cast<float>(*tenths[s]) / 10.0f;
            values_[s].push_back(v);
            extent_[s].from = std::min(extent_[s].from, static_cast<double>(v));
            extent_[s].to = std::max(extent_[s].to, static_cast<double>(v));
        } else {
            values_[s].push_back(std::numeric_limits<float>::quiet_NaN());
        }
    }
    pending_->start();
}

void TrendChart::Settle() const {
    if (!pending_->isActive()) return;
    // The drawn state is a cache of the points: bringing it up to date changes nothing they say.
    const_cast<TrendChart*>(this)->Rebuild();
}

void TrendChart::Clear() {
    times_.clear();
    for (auto& v : values_)
        v.clear();
    extent_.fill(NoData);
    Rebuild();
}

void TrendChart::SetSeriesVisible(std::size_t series, bool visible) {
    if (series >= ValueCount) return;
    visible_[series] = visible;
    Rebuild();
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Rebuild();
}

void TrendChart::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange || event->type() == QEvent::PaletteChange) Rebuild();
    QWidget::changeEvent(event);
}

void TrendChart::Rebuild() {
    Recompute();
    update();
}

void TrendChart::Recompute() {
    pending_->stop();
    LayOut();
    const int columns = std::max(1, plot_.width());
    for (std::size_t s = 0; s < ValueCount; ++s) {
        pieces_[s].clear();
        if (!visible_[s]) continue;
        for (const auto& line : Decimate(times_, values_[s], time_.from, time_.to, columns)) {
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(line.size()));
            for (const PlotPoint& p : line)
                points.append(QPointF(p.x, p.y));
            pieces_[s].append(std::move(points));
        }
    }
}

// The rows from the bottom up: legend, time axis title, time labels, then the plot up to the top;
// the value axis' title and labels left of it. The plot gets what the text leaves.
void TrendChart::LayOut() {
    const QFontMetrics fm(font());
    const int h = fm.height();
    const int margin = h / 2;
    const double now = static_cast<double>(QDateTime::currentMSecsSinceEpoch());
    time_ = times_.empty() ? TimeSpan(now, now) : TimeSpan(times_.front(), times_.back());

    // The legend: entries in rows as wide as the widget allows, each row centred.
    swatch_ = std::max(6, fm.ascent() - 2);
    std::array<int, ValueCount> widths{};
    for (std::size_t s = 0; s < ValueCount; ++s)
        widths[s] = swatch_ + h / 3 + fm.horizontalAdvance(LegendText(s));
    const int gap = h;
    const int room = std::max(1, width() - 2 * margin);
    std::vector<std::vector<std::size_t>> rows(1);
    int used = 0;
    for (std::size_t s = 0; s < ValueCount; ++s) {
        if (!rows.back().empty() && used + gap + widths[s] > room) {
            rows.emplace_back();
            used = 0;
        }
        used += (rows.back().empty() ? 0 : gap) + widths[s];
        rows.back().push_back(s);
    }
    const int rowStep = h + h / 4;
    const int legendTop = height() - margin - static_cast<int>(rows.size()) * rowStep + h / 4;
    for (std::size_t r = 0; r < rows.size(); ++r) {
        int total = 0;
        for (const std::size_t s : rows[r])
            total += widths[s] + (total ? gap : 0);
        int x = (width() - total) / 2;
        for (const std::size_t s : rows[r]) {
            legend_[s] = QRect(x, legendTop + static_cast<int>(r) * rowStep, widths[s], h);
            x += widths[s] + gap;
        }
    }

    const int titleTop = legendTop - margin - h;
    const int bottom = titleTop - h / 4 - h - 2 - TickLength;
    const int top = margin + h / 2; // room for half the highest value label
    const int plotHeight = std::max(1, bottom - top);

    Span data = NoData;
    for (std::size_t s = 0; s < ValueCount; ++s) {
        if (!visible_[s]) continue;
        data.from = std::min(data.from, extent_[s].from);
        data.to = std::max(data.to, extent_[s].to);
    }
    // A label at most every two lines of text.
    yTicks_ = NiceTicks(PaddedValues(data.from, data.to), std::max(3, plotHeight / (2 * h) + 1));
    yLabelWidth_ = 0;
    const int decimals = Decimals(yTicks_.step);
    for (const double v : ValueTickValues(yTicks_))
        yLabelWidth_ = std::max(yLabelWidth_, fm.horizontalAdvance(QString::number(v, 'f', decimals)));

    timeLabelWidth_ = fm.horizontalAdvance(QStringLiteral("00:00:00"));
    const int left = margin + h + h / 4 + yLabelWidth_ + 3 + TickLength;
    const int right = width() - margin - timeLabelWidth_ / 2; // room for half the last time label
    plot_ = QRect(left, top, std::max(1, right - left), plotHeight);
    timeStep_ = TimeStep(time_.to - time_.from, plot_.width(), timeLabelWidth_ + h);
}

AxisMap TrendChart::XMap() const {
    return {time_, {double(plot_.left()), double(plot_.left() + plot_.width())}};
}

AxisMap TrendChart::YMap() const {
    return {{yTicks_.from, yTicks_.to}, {double(plot_.top() + plot_.height()), double(plot_.top())}};
}

QString TrendChart::LegendText(std::size_t series) const {
    if (series >= ValueCount) return {};
    QString value = text::NoValue();
    if (!values_[series].empty() && !std::isnan(values_[series].back()))
        value = QString::number(static_cast<double>(values_[series].back()), 'f', 1);
    return names_[series] + QLatin1Char(' ') + value;
}

void TrendChart::paintEvent(QPaintEvent*) {
    if (pending_->isActive()) Recompute(); // this paint shows it: no second one
    QPainter p(this);
    PaintAxes(p);
    PaintLines(p);
    PaintLegend(p);
}

void TrendChart::PaintAxes(QPainter& p) const {
    const QFontMetrics fm(font());
    const int h = fm.height();
    const QColor ink = palette().color(QPalette::WindowText);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.fillRect(plot_, Qt::white);
    const AxisMap x = XMap();
    const AxisMap y = YMap();
    const int bottom = plot_.top() + plot_.height();
    const int right = plot_.left() + plot_.width();

    // The grid, then the frame over it, then ticks and labels outside the plot.
    const QDateTime first = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(time_.from));
    const auto timeTicks = TimeTicks(time_, timeStep_, qint64{first.offsetFromUtc()} * 1000);
    const auto valueTicks = ValueTickValues(yTicks_);
    p.setPen(Grid);
    for (const double t : timeTicks) {
        const int px = static_cast<int>(std::lround(x(t)));
        p.drawLine(px, plot_.top(), px, bottom);
    }
    for (const double v : valueTicks) {
        const int py = static_cast<int>(std::lround(y(v)));
        p.drawLine(plot_.left(), py, right, py);
    }
    p.setPen(Frame);
    p.drawRect(plot_);

    const int labelTop = bottom + TickLength + 2;
    for (const double t : timeTicks) {
        const int px = static_cast<int>(std::lround(x(t)));
        p.setPen(Frame);
        p.drawLine(px, bottom, px, bottom + TickLength);
        const QRect box(px - timeLabelWidth_, labelTop, 2 * timeLabelWidth_, h);
        const QString label = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(t)).toString(TimeFormat);
        const int w = fm.horizontalAdvance(label);
        if (px - w / 2 < 0 || px + (w + 1) / 2 > width()) continue; // never cut off at the edge
        p.setPen(ink);
        p.drawText(box, Qt::AlignHCenter | Qt::AlignTop, label);
    }
    const int decimals = Decimals(yTicks_.step);
    const int labelRight = plot_.left() - TickLength - 3;
    for (const double v : valueTicks) {
        const int py = static_cast<int>(std::lround(y(v)));
        p.setPen(Frame);
        p.drawLine(plot_.left() - TickLength, py, plot_.left(), py);
        p.setPen(ink);
        p.drawText(QRect(labelRight - yLabelWidth_, py - h / 2, yLabelWidth_, h),
                   Qt::AlignRight | Qt::AlignVCenter, QString::number(v, 'f', decimals));
    }

    // The titles: time centred under its labels, temperature turned up the left side.
    p.setPen(ink);
    const QRect timeTitle(0, labelTop + h + h / 4, width(), h);
    p.drawText(timeTitle, Qt::AlignHCenter | Qt::AlignTop,
               fm.elidedText(timeTitle_, Qt::ElideRight, width()));
    p.save();
    p.translate(h / 2, plot_.top() + plot_.height() / 2.0);
    p.rotate(-90);
    const int length = std::max(plot_.height(), h);
    p.drawText(QRect(-length / 2, 0, length, h), Qt::AlignCenter,
               fm.elidedText(tempTitle_, Qt::ElideRight, length));
    p.restore();
}

void TrendChart::PaintLines(QPainter& p) const {
    const AxisMap x = XMap();
    const AxisMap y = YMap();
    p.save();
    // A dot at the plot's edge may show whole; nothing reaches the axes' labels.
    p.setClipRect(plot_.adjusted(-3, -3, 4, 4));
    p.setRenderHint(QPainter::Antialiasing);
    for (std::size_t s = 0; s < ValueCount; ++s) {
        for (const QList<QPointF>& piece : pieces_[s]) {
            if (piece.size() == 1) {
                p.setPen(Qt::NoPen);
                p.setBrush(Colors[s]);
                p.drawEllipse(QPointF(x(piece[0].x()), y(piece[0].y())), DotRadius, DotRadius);
                continue;
            }
            // Separate segments with square caps, not a polyline: the raster engine draws those
            // straight, where a wide polyline's joins go through its stroker (a day's points: 40 times
            // slower). Straight runs become one segment, so joins only come where the line bends.
            std::vector<PlotPoint> pixels;
            pixels.reserve(static_cast<std::size_t>(piece.size()));
            for (const QPointF& v : piece)
                pixels.push_back({x(v.x()), y(v.y())});
            const std::vector<PlotPoint> kept = Straighten(pixels, StraightEnough);
            QList<QLineF> segments;
            segments.reserve(static_cast<qsizetype>(kept.size()));
            for (std::size_t i = 1; i < kept.size(); ++i)
                segments.append(QLineF(kept[i - 1].x, kept[i - 1].y, kept[i].x, kept[i].y));
            p.setPen(QPen(Colors[s], LineWidth, Qt::SolidLine, Qt::SquareCap));
            p.setBrush(Qt::NoBrush);
            p.drawLines(segments);
        }
    }
    p.restore();
}

void TrendChart::PaintLegend(QPainter& p) const {
    const QFontMetrics fm(font());
    for (std::size_t s = 0; s < ValueCount; ++s) {
        const QRect& r = legend_[s];
        QColor fill = Colors[s];
        QColor ink = palette().color(QPalette::WindowText);
        if (!visible_[s]) {
            fill.setAlpha(FadedSwatch);
            ink.setAlpha(FadedText);
        }
        p.fillRect(QRect(r.left(), r.top() + (r.height() - swatch_) / 2, swatch_, swatch_), fill);
        p.setPen(ink);
        p.drawText(r.adjusted(swatch_ + fm.height() / 3, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                   LegendText(s));
    }
}

int TrendChart::EntryAt(const QPoint& pos) const {
    for (std::size_t s = 0; s < ValueCount; ++s)
        if (legend_[s].contains(pos)) return static_cast<int>(s);
    return -1;
}

void TrendChart::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Settle();
        pressed_ = EntryAt(event->position().toPoint());
    }
    QWidget::mousePressEvent(event);
}

// A click is a press and a release on the same entry.
void TrendChart::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        Settle();
        const int entry = EntryAt(event->position().toPoint());
        if (entry >= 0 && entry == pressed_) {
            const auto s = static_cast<std::size_t>(entry);
            SetSeriesVisible(s, !visible_[s]);
        }
        pressed_ = -1;
    }
    QWidget::mouseReleaseEvent(event);
}

QList<QList<QPointF>> TrendChart::Pieces(std::size_t series) const {
    Settle();
    return series < ValueCount ? pieces_[series] : QList<QList<QPointF>>{};
}

QPointF TrendChart::XRange() const {
    Settle();
    return {time_.from, time_.to};
}

QPointF TrendChart::YRange() const {
    Settle();
    return {yTicks_.from, yTicks_.to};
}

QRect TrendChart::PlotRect() const {
    Settle();
    return plot_;
}

QRect TrendChart::LegendRect(std::size_t series) const {
    Settle();
    return series < ValueCount ? legend_[series] : QRect();
}

qint64 TrendChart::TimeStepMs() const {
    Settle();
    return timeStep_;
}

} // namespace tk86::logger
