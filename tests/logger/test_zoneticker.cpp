// SPDX-License-Identifier: GPL-3.0-or-later
// The chart's time axis, whose local times come from the zone read once, gives the ticks, sub-ticks
// and labels QCustomPlot's date ticker gives in Qt's local time: over seconds, hours, a day, a week
// across a change of the clocks, months and years.
#include "app/logger/zoneticker.h"

#include <QtTest>
#include <cstdlib>
#include <ctime>

namespace {
// 2026-03-29 01:00 UTC: Berlin's clocks go forward.
constexpr double Forward = 1774746000;
constexpr double Day = 86400;
} // namespace

class TestZoneTicker : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Before the zone is first read: the whole process sees Berlin's time.
        qputenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
        tzset();
    }

    void asQCustomPlotsTicker_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("span");
        QTest::addColumn<QString>("format");
        QTest::addColumn<int>("tickCount");
        const QString time = QStringLiteral("HH:mm:ss");
        const QString days = QStringLiteral("MM-dd HH:mm");
        QTest::newRow("10 s") << Forward - 5 << 10.0 << time << 5;
        QTest::newRow("an hour over the change") << Forward - 1800 << 3600.0 << time << 6;
        QTest::newRow("a day") << Forward - 0.5 * Day << Day << time << 8;
        QTest::newRow("a week over the change") << Forward - 3 * Day << 7 * Day << days << 7;
        QTest::newRow("a week, few ticks") << Forward - 3 * Day << 7 * Day << days << 2;
        QTest::newRow("three months") << Forward - 40 * Day << 90 * Day << days << 5;
        QTest::newRow("three years") << Forward - 400 * Day << 1100 * Day << QStringLiteral("yyyy-MM-dd")
                                     << 4;
    }
    void asQCustomPlotsTicker() {
        QFETCH(double, from);
        QFETCH(double, span);
        QFETCH(QString, format);
        QFETCH(int, tickCount);
        tk86::ZoneTicker ours;
        QCPAxisTickerDateTime qcp;
        qcp.setDateTimeSpec(Qt::LocalTime);
        for (QCPAxisTickerDateTime* t : {static_cast<QCPAxisTickerDateTime*>(&ours), &qcp}) {
            t->setDateTimeFormat(format);
            t->setTickCount(tickCount);
        }
        const QCPRange range(from, from + span);
        QVector<double> ticks, subTicks, expectedTicks, expectedSubTicks;
        QVector<QString> labels, expectedLabels;
        ours.generate(range, QLocale::c(), QLatin1Char('g'), 6, ticks, &subTicks, &labels);
        qcp.generate(range, QLocale::c(), QLatin1Char('g'), 6, expectedTicks, &expectedSubTicks,
                     &expectedLabels);
        QVERIFY(ticks.size() >= 2);
        QCOMPARE(ticks, expectedTicks);
        QCOMPARE(subTicks, expectedSubTicks);
        QCOMPARE(labels, expectedLabels);
    }
};

QTEST_GUILESS_MAIN(TestZoneTicker)
#include "test_zoneticker.moc"
