// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/trendchart.h"

#include "app/logger/decimate.h"
#include "app/logger/loggertexts.h"

#include <QChart>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QTimer>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tk86::logger {

namespace {

QString SeriesName(std::size_t series) {
    return series < 4 ? QStringLiteral("CH%1").arg(series + 1) : text::InternalSeries();
}

const std::array<QColor, ValueCount> Colors = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28),
                                               QColor(0x2c, 0xa0, 0x2c), QColor(0x94, 0x67, 0xbd),
                                               QColor(0x7f, 0x7f, 0x7f)};

} // namespace

TrendChart::TrendChart(QWidget* parent)
    : QChartView(parent), chart_(new QChart), xAxis_(new QDateTimeAxis), yAxis_(new QValueAxis),
      pending_(new QTimer(this)) {
    setObjectName(QStringLiteral("logChart"));
    // Drawing only: its timing is no rule of the logger's, so Qt's own timer serves.
    pending_->setSingleShot(true);
    pending_->setInterval(0);
    connect(pending_, &QTimer::timeout, this, &TrendChart::Rebuild);
    visible_.fill(true);
    chart_->setAnimationOptions(QChart::NoAnimation);
    xAxis_->setFormat(QStringLiteral("HH:mm:ss"));
    xAxis_->setTitleText(text::TimeAxis());
    yAxis_->setTitleText(text::TempAxis());
    chart_->addAxis(xAxis_, Qt::AlignBottom);
    chart_->addAxis(yAxis_, Qt::AlignLeft);
    chart_->legend()->setAlignment(Qt::AlignBottom);
    for (std::size_t s = 0; s < ValueCount; ++s) {
        Piece(s, 0);
        UpdateLegend(s);
    }
    // Only now: a chart given to its view before its first series draws no labels on a date axis
    // (Qt Charts 6.4).
    setChart(chart_);
    Rebuild();
}

TrendChart::~TrendChart() = default;

void TrendChart::Retranslate() {
    xAxis_->setTitleText(text::TimeAxis());
    yAxis_->setTitleText(text::TempAxis());
    for (std::size_t s = 0; s < ValueCount; ++s) {
        for (QLineSeries* piece : pieces_[s])
            piece->setName(SeriesName(s));
        UpdateLegend(s);
    }
}

// The first piece of each series is in the legend; the others only draw.
QLineSeries* TrendChart::Piece(std::size_t series, std::size_t index) {
    auto& list = pieces_[series];
    while (list.size() <= index) {
        auto* line = new QLineSeries;
        line->setName(SeriesName(series));
        line->setPen(QPen(Colors[series], 1.5));
        line->setMarkerSize(5);
        chart_->addSeries(line);
        line->attachAxis(xAxis_);
        line->attachAxis(yAxis_);
        const auto markers = chart_->legend()->markers(line);
        if (list.empty()) {
            for (QLegendMarker* m : markers)
                connect(m, &QLegendMarker::clicked, this,
                        [this, series] { SetSeriesVisible(series, !visible_[series]); });
        } else {
            for (QLegendMarker* m : markers)
                m->setVisible(false);
        }
        list.push_back(line);
    }
    return list[index];
}

void TrendChart::Append(qint64 ms, const std::array<std::optional<int>, ValueCount>& tenths) {
    times_.push_back(static_cast<double>(ms));
    for (std::size_t s = 0; s < ValueCount; ++s)
        values_[s].push_back(tenths[s] ? static_cast<float>(*tenths[s]) / 10.0f
                                       : std::numeric_limits<float>::quiet_NaN());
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
    Rebuild();
}

void TrendChart::SetSeriesVisible(std::size_t series, bool visible) {
    if (series >= ValueCount) return;
    visible_[series] = visible;
    Rebuild();
}

void TrendChart::resizeEvent(QResizeEvent* event) {
    QChartView::resizeEvent(event);
    Rebuild();
}

void TrendChart::Rebuild() {
    pending_->stop();
    double x0 = times_.empty() ? static_cast<double>(QDateTime::currentMSecsSinceEpoch()) : times_.front();
    double x1 = times_.empty() ? x0 : times_.back();
    if (x1 - x0 < 10000) x1 = x0 + 10000; // a few points still get a readable span
    const int columns =
        std::max(1, static_cast<int>(chart_->plotArea().width() > 10 ? chart_->plotArea().width() : width()));
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    for (std::size_t s = 0; s < ValueCount; ++s) {
        std::vector<std::vector<PlotPoint>> lines;
        if (visible_[s]) lines = Decimate(times_, values_[s], x0, x1, columns);
        std::size_t i = 0;
        for (; i < lines.size(); ++i) {
            QList<QPointF> points;
            points.reserve(static_cast<qsizetype>(lines[i].size()));
            for (const PlotPoint& p : lines[i]) {
                points.append(QPointF(p.x, p.y));
                lo = std::min(lo, p.y);
                hi = std::max(hi, p.y);
            }
            QLineSeries* line = Piece(s, i);
            // A value alone between two gaps has no line to draw: it shows as a dot.
            line->setPointsVisible(points.size() == 1);
            line->replace(points);
            line->setVisible(true);
        }
        // Pieces no longer needed go empty; the legend's piece stays, hidden or not.
        for (std::size_t j = i; j < std::max(used_[s], std::size_t{1}); ++j) {
            QLineSeries* line = pieces_[s][j];
            line->clear();
            line->setVisible(j == 0);
        }
        used_[s] = i;
        UpdateLegend(s);
    }
    if (!(lo <= hi)) {
        lo = 0;
        hi = 50;
    }
    const double pad = std::max(0.5, (hi - lo) * 0.05);
    xAxis_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x0)),
                     QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(x1)));
    yAxis_->setRange(std::floor(lo - pad), std::ceil(hi + pad));
    yAxis_->applyNiceNumbers(); // ticks on round values
}

void TrendChart::UpdateLegend(std::size_t series) {
    QString value = text::NoValue();
    if (!values_[series].empty() && !std::isnan(values_[series].back()))
        value = QString::number(static_cast<double>(values_[series].back()), 'f', 1);
    const QString label = SeriesName(series) + QLatin1Char(' ') + value;
    for (QLegendMarker* m : chart_->legend()->markers(pieces_[series][0])) {
        m->setLabel(label);
        QColor c = m->labelBrush().color();
        c.setAlpha(visible_[series] ? 255 : 90);
        m->setLabelBrush(c);
        QColor b = Colors[series];
        b.setAlpha(visible_[series] ? 255 : 60);
        m->setBrush(b);
    }
}

QList<QList<QPointF>> TrendChart::Pieces(std::size_t series) const {
    Settle();
    QList<QList<QPointF>> out;
    for (std::size_t i = 0; i < used_[series]; ++i)
        out.append(pieces_[series][i]->points());
    return out;
}

QString TrendChart::LegendText(std::size_t series) const {
    Settle();
    const auto markers = chart_->legend()->markers(pieces_[series][0]);
    return markers.isEmpty() ? QString() : markers.first()->label();
}

QPointF TrendChart::XRange() const {
    Settle();
    return {static_cast<double>(xAxis_->min().toMSecsSinceEpoch()),
            static_cast<double>(xAxis_->max().toMSecsSinceEpoch())};
}

QPointF TrendChart::YRange() const {
    Settle();
    return {yAxis_->min(), yAxis_->max()};
}

} // namespace tk86::logger
