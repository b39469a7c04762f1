// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's pure parts: the CSV text (time stamps, tenths), the chart's thinning to one low and
// one high per pixel column, and its axes' ranges and ticks.
#include "app/logger/chartscale.h"
#include "app/logger/csvlog.h"
#include "app/logger/decimate.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <ctime>

using namespace tk86::logger;

Q_DECLARE_METATYPE(std::vector<double>)

class TestLoggerData : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void isoTime_data() {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<qint64>("ms");
        QTest::addColumn<QString>("text");
        // 2026-06-01 10:00:00.042 UTC
        QTest::newRow("UTC") << QByteArray("UTC0") << qint64(1780308000042)
                             << "2026-06-01T10:00:00.042+00:00";
        QTest::newRow("east, summer time") << QByteArray("CET-1CEST,M3.5.0,M10.5.0/3")
                                           << qint64(1780308000042) << "2026-06-01T12:00:00.042+02:00";
        QTest::newRow("west, half hour")
            << QByteArray("<-0330>3:30") << qint64(1780308000999) << "2026-06-01T06:30:00.999-03:30";
    }
    void isoTime() {
        QFETCH(QByteArray, tz);
        QFETCH(qint64, ms);
        QFETCH(QString, text);
        qputenv("TZ", tz);
        tzset();
        const auto t = std::chrono::system_clock::time_point(std::chrono::milliseconds(ms));
        QCOMPARE(QString::fromStdString(IsoLocalTime(t)), text);
        qunsetenv("TZ");
        tzset();
    }

    void line() {
        qputenv("TZ", "UTC0");
        tzset();
        LogRow row{std::chrono::system_clock::time_point(std::chrono::milliseconds(1780308000000)),
                   {253, std::nullopt, 0, -12, std::nullopt}};
        QCOMPARE(QString::fromStdString(CsvLine(row)),
                 QStringLiteral("2026-06-01T10:00:00.000+00:00,25.3,,0,-1.2,\n"));
        qunsetenv("TZ");
        tzset();
    }

    // One low and one high per column, in time order; gaps break the line only where a column holds
    // nothing but gaps.
    void decimate_data() {
        QTest::addColumn<std::vector<double>>("xs");
        QTest::addColumn<std::vector<double>>("ys"); // NaN: a gap
        QTest::addColumn<int>("columns");
        QTest::addColumn<QString>("lines"); // "x:y x:y | x:y"
        const double gap = std::nan("");
        QTest::newRow("sparse points kept")
            << std::vector<double>{0, 1, 2, 3} << std::vector<double>{5, 6, 7, 8} << 100 << "0:5 1:6 2:7 3:8";
        QTest::newRow("low then high per column")
            << std::vector<double>{0, 1, 2, 3, 4, 5, 6, 7} << std::vector<double>{5, 9, 1, 6, 2, 2, 8, 3} << 2
            << "1:9 2:1 4:2 6:8";
        QTest::newRow("flat column one point")
            << std::vector<double>{0, 1, 2, 3} << std::vector<double>{4, 4, 4, 4} << 1 << "0:4";
        QTest::newRow("gap splits") << std::vector<double>{0, 1, 2, 3, 4}
                                    << std::vector<double>{1, 2, gap, 4, 5} << 100 << "0:1 1:2 | 3:4 4:5";
        QTest::newRow("gap within a column hides")
            << std::vector<double>{0, 1, 2, 3} << std::vector<double>{1, gap, 3, 4} << 2 << "0:1 2:3 3:4";
        QTest::newRow("leading and trailing gaps")
            << std::vector<double>{0, 1, 2, 3} << std::vector<double>{gap, 2, 3, gap} << 100 << "1:2 2:3";
        QTest::newRow("only gaps") << std::vector<double>{0, 1} << std::vector<double>{gap, gap} << 10 << "";
    }
    void decimate() {
        QFETCH(std::vector<double>, xs);
        QFETCH(std::vector<double>, ys);
        QFETCH(int, columns);
        QFETCH(QString, lines);
        std::vector<float> fy(ys.begin(), ys.end());
        const auto got = Decimate(xs, fy, xs.front(), xs.back(), columns);
        QStringList parts;
        for (const auto& l : got) {
            QStringList pts;
            for (const PlotPoint& p : l)
                pts << QStringLiteral("%1:%2").arg(p.x).arg(p.y);
            parts << pts.join(QLatin1Char(' '));
        }
        QCOMPARE(parts.join(QStringLiteral(" | ")), lines);
    }
    // A day of points at 1 s fits any width in twice the columns.
    void decimateBound() {
        std::vector<double> xs(86400);
        std::vector<float> ys(86400);
        for (int i = 0; i < 86400; ++i) {
            xs[static_cast<std::size_t>(i)] = i * 1000.0;
            ys[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(i / 500.0) * 10);
        }
        const auto got = Decimate(xs, ys, 0, xs.back(), 800);
        QCOMPARE(got.size(), std::size_t{1});
        QVERIFY(got[0].size() <= 1600 && got[0].size() >= 800);
    }

    // The time axis labels a round step, the shortest whose labels (70 px with their gap) stay apart.
    void timeStep_data() {
        QTest::addColumn<double>("spanS");
        QTest::addColumn<double>("width");
        QTest::addColumn<qint64>("stepS");
        QTest::newRow("10 s") << 10.0 << 800.0 << qint64{1};
        QTest::newRow("10 s, narrow") << 10.0 << 200.0 << qint64{5};
        QTest::newRow("5 min") << 300.0 << 800.0 << qint64{30};
        QTest::newRow("1 h") << 3600.0 << 800.0 << qint64{600};
        QTest::newRow("1 h, narrow") << 3600.0 << 300.0 << qint64{900};
        QTest::newRow("24 h") << 86400.0 << 800.0 << qint64{3 * 3600};
        QTest::newRow("3 days") << 3 * 86400.0 << 800.0 << qint64{12 * 3600};
        QTest::newRow("30 days in whole days") << 30 * 86400.0 << 200.0 << qint64{11 * 86400};
    }
    void timeStep() {
        QFETCH(double, spanS);
        QFETCH(double, width);
        QFETCH(qint64, stepS);
        const std::int64_t step = TimeStep(spanS * 1000, width, 70);
        QCOMPARE(step, stepS * 1000);
        QVERIFY(static_cast<double>(step) / (spanS * 1000) * width >= 70);
    }

    // Time ticks fall on round local times, whatever the span's first point.
    void timeTicks_data() {
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<qint64>("offset");
        QTest::addColumn<std::vector<double>>("ticks");
        QTest::newRow("5 s from 3.4 s")
            << 3400.0 << 13400.0 << qint64{5000} << qint64{0} << std::vector<double>{5000, 10000};
        QTest::newRow("a tick on the first point")
            << 10000.0 << 20000.0 << qint64{10000} << qint64{0} << std::vector<double>{10000, 20000};
        // 3 h steps at UTC+1: 03:00 and 06:00 local are 02:00 and 05:00 UTC.
        QTest::newRow("3 h in local time") << 0.0 << 6.0 * 3600000 << qint64{3 * 3600000} << qint64{3600000}
                                           << std::vector<double>{2.0 * 3600000, 5.0 * 3600000};
    }
    void timeTicks() {
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(qint64, step);
        QFETCH(qint64, offset);
        QFETCH(std::vector<double>, ticks);
        QCOMPARE(TimeTicks({from, to}, step, offset), ticks);
    }

    // The value axis: padded by 5 % (at least 0.5 °C), then widened to round ticks.
    void valueAxis_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<int>("maxTicks");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        const double none = std::nan("");
        QTest::newRow("no data") << none << none << 11 << 0.0 << 50.0 << 5.0 << 0;
        QTest::newRow("one value") << 25.0 << 25.0 << 5 << 24.5 << 25.5 << 0.5 << 1;
        QTest::newRow("a narrow band") << 24.0 << 25.3 << 6 << 23.5 << 26.0 << 0.5 << 1;
        QTest::newRow("below zero") << -10.0 << 100.5 << 8 << -20.0 << 120.0 << 20.0 << 0;
        QTest::newRow("fewer ticks, coarser step") << -10.0 << 100.5 << 6 << -50.0 << 150.0 << 50.0 << 0;
        QTest::newRow("a day's drift") << 21.3 << 21.9 << 11 << 20.8 << 22.4 << 0.2 << 1;
        QTest::newRow("two ticks asked, across zero: three")
            << -10.0 << 10.0 << 2 << -20.0 << 20.0 << 20.0 << 0;
        QTest::newRow("hot") << 300.0 << 1300.0 << 7 << 200.0 << 1400.0 << 200.0 << 0;
    }
    void valueAxis() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(int, maxTicks);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const ValueTicks got = NiceTicks(PaddedValues(lo, hi), maxTicks);
        QCOMPARE(got.from, from);
        QCOMPARE(got.to, to);
        QCOMPARE(got.step, step);
        QCOMPARE(Decimals(got.step), decimals);
    }
    // Over many ranges: the ticks contain the padded data, stay within the count, and are round.
    void niceTicksHold() {
        for (int i = 0; i < 2000; ++i) {
            const double lo = -200 + (i * 7919 % 4000) / 10.0;
            const double hi = lo + std::pow(10.0, (i % 60) / 10.0 - 2);
            const int maxTicks = 3 + i % 12;
            const Span padded = PaddedValues(lo, hi);
            const ValueTicks t = NiceTicks(padded, maxTicks);
            const auto ticks = ValueTickValues(t);
            const QString what = QStringLiteral("%1..%2 in %3").arg(lo).arg(hi).arg(maxTicks);
            QVERIFY2(t.from <= lo && t.to >= hi && t.from <= padded.from && t.to >= padded.to,
                     qPrintable(what));
            QVERIFY2(ticks.size() >= 2 && static_cast<int>(ticks.size()) <= maxTicks, qPrintable(what));
            const double mantissa = t.step / std::pow(10.0, std::floor(std::log10(t.step) + 1e-9));
            QVERIFY2(qFuzzyCompare(mantissa, 1.0) || qFuzzyCompare(mantissa, 2.0) ||
                         qFuzzyCompare(mantissa, 5.0),
                     qPrintable(what));
            const double k = t.from / t.step;
            QVERIFY2(std::abs(k - std::round(k)) < 1e-6, qPrintable(what));
        }
    }

    // Drawing a line: points on a straight run drop out, corners and points off the run stay.
    void straighten_data() {
        QTest::addColumn<QString>("line"); // "x:y x:y ..." in pixels
        QTest::addColumn<QString>("kept");
        QTest::newRow("one point") << "3:4"
                                   << "3:4";
        QTest::newRow("two points") << "0:0 5:1"
                                    << "0:0 5:1";
        QTest::newRow("straight run") << "0:0 1:1 2:2 3:3 4:4"
                                      << "0:0 4:4";
        QTest::newRow("within a tenth of a pixel") << "0:0 1:0.1 2:0 3:-0.1 4:0"
                                                   << "0:0 4:0";
        QTest::newRow("a corner") << "0:0 1:0 2:0 3:1 4:2"
                                  << "0:0 2:0 4:2";
        QTest::newRow("a spike in one column") << "0:5 1:5 1:0 2:5 3:5"
                                               << "0:5 1:5 1:0 2:5 3:5";
        QTest::newRow("back on itself") << "0:0 4:0 2:0"
                                        << "0:0 4:0 2:0";
        // A column's high and low a hundredth of a pixel apart: the peak stays.
        QTest::newRow("a thin peak") << "10:0 10.01:20 10.02:10"
                                     << "10:0 10.01:20 10.02:10";
    }
    void straighten() {
        QFETCH(QString, line);
        QFETCH(QString, kept);
        std::vector<PlotPoint> points;
        for (const QString& p : line.split(QLatin1Char(' ')))
            points.push_back(
                {p.section(QLatin1Char(':'), 0, 0).toDouble(), p.section(QLatin1Char(':'), 1).toDouble()});
        QStringList got;
        for (const PlotPoint& p : Straighten(points, 0.25))
            got << QStringLiteral("%1:%2").arg(p.x).arg(p.y);
        QCOMPARE(got.join(QLatin1Char(' ')), kept);
    }
    // A long wavy line: every dropped point lies within the tolerance of the segment drawn past it.
    void straightenKeepsTheShape() {
        std::vector<PlotPoint> line;
        for (int i = 0; i < 3000; ++i)
            line.push_back({i / 3.0, 100 + 80 * std::sin(i / 200.0) + (i % 50 == 0 ? 3 : 0)});
        const auto kept = Straighten(line, 0.25);
        QVERIFY(kept.size() < line.size() / 2);
        std::size_t k = 0;
        for (const PlotPoint& p : line) {
            while (k + 1 < kept.size() && !(p.x <= kept[k + 1].x))
                ++k;
            const PlotPoint a = kept[k], b = kept[std::min(k + 1, kept.size() - 1)];
            const double off = b.x == a.x ? std::abs(p.y - a.y)
                                          : std::abs(a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x) - p.y);
            // Measured upright, not square to the segment: a little more slack on a slope.
            QVERIFY2(off <= 0.25 * std::hypot(1.0, (b.y - a.y) / std::max(1e-9, b.x - a.x)) + 1e-9,
                     qPrintable(QStringLiteral("%1 off by %2").arg(p.x).arg(off)));
        }
    }
};

QTEST_MAIN(TestLoggerData)
#include "test_loggerdata.moc"
