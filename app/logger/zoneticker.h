// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The chart's time axis in local time, with the zone read once (platform/localtext) instead of at
// each label and tick, as QCustomPlot's date ticker does through Qt's local time: a chart redrawn
// every second while logging would otherwise read /etc/localtime ten times a second. Its ticks and
// labels are those of QCPAxisTickerDateTime in Qt::LocalTime.
#include <qcustomplot.h>

namespace tk86 {

class ZoneTicker : public QCPAxisTickerDateTime {
public:
    ZoneTicker();

    // For tests, which compare it with QCustomPlot's own ticker.
    using QCPAxisTicker::generate;

protected:
    QString getTickLabel(double tick, const QLocale& locale, QChar formatChar, int precision) override;
    QVector<double> createTickVector(double tickStep, const QCPRange& range) override;
};

} // namespace tk86
