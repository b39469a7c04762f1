// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/zoneticker.h"

#include "platform/localtext.h"

#include <algorithm>

namespace tk86 {

namespace {

QDateTime Wall(double key) {
    return LocalWallClock(static_cast<qint64>(key * 1000.0));
}

double Key(const QDateTime& wall) {
    return static_cast<double>(InstantOfWallClock(wall)) / 1000.0;
}

} // namespace

ZoneTicker::ZoneTicker() {
    setDateTimeSpec(Qt::LocalTime);
}

QString ZoneTicker::getTickLabel(double tick, const QLocale& locale, QChar, int) {
    return locale.toString(Wall(tick), mDateTimeFormat);
}

// QCustomPlot's rules, in the wall clock's terms: ticks a day or more apart keep the time of day
// of the tick origin, and ticks a month or more apart its day of the month as well (or the month's
// last day).
QVector<double> ZoneTicker::createTickVector(double tickStep, const QCPRange& range) {
    QVector<double> result = QCPAxisTicker::createTickVector(tickStep, range);
    if (result.isEmpty() || mDateStrategy == dsNone) return result;
    const QDateTime uniform = Wall(mTickOrigin);
    for (double& tick : result) {
        QDateTime wall = Wall(tick);
        wall.setTime(uniform.time());
        if (mDateStrategy == dsUniformDayInMonth) {
            // Steps of average months drift a little: the nearest month to the tick is its own.
            const int drift = std::min(uniform.date().day(), wall.date().daysInMonth()) - wall.date().day();
            if (drift < -15)
                wall = wall.addMonths(1);
            else if (drift > 15)
                wall = wall.addMonths(-1);
            const QDate month = wall.date();
            wall.setDate(
                QDate(month.year(), month.month(), std::min(uniform.date().day(), month.daysInMonth())));
        }
        tick = Key(wall);
    }
    return result;
}

} // namespace tk86
