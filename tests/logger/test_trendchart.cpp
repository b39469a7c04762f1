// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's chart as it is drawn: a paint with no points, one, many or only gaps stays inside the
// widget and puts the lines inside the plot; a hidden series is not drawn and its legend entry fades;
// time labels keep apart at any span; a legend entry toggles on a click that ends where it began.
#include "app/logger/trendchart.h"

#include <QImage>
#include <QtTest>
#include <cmath>

using tk86::logger::TrendChart;
using Values = std::array<std::optional<int>, tk86::logger::ValueCount>;

namespace {

constexpr qint64 T0 = 1780308000000; // 2026-06-01 10:00:00 UTC
// What the picture holds where the widget did not paint.
constexpr QRgb Untouched = 0xffff00ff;
constexpr int Border = 40;

enum class Fill { Values, Missing };

Values ValuesAt(int i, Fill fill) {
    Values v;
    if (fill == Fill::Missing) return v;
    for (std::size_t s = 0; s < v.size(); ++s)
        v[s] = static_cast<int>(235 + 120 * std::sin(i / (300.0 + 50.0 * static_cast<double>(s)))) -
               static_cast<int>(s) * 200;
    if (i % 97 == 5) v[0].reset(); // a fault now and then
    return v;
}

// CH1's blue and CH2's red, and their blends with white; not the greys of grid, frame and text.
bool Blue(QRgb c) {
    return qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 30;
}
bool Red(QRgb c) {
    return qRed(c) > qGreen(c) + 80 && qRed(c) > qBlue(c) + 80;
}

// The chart painted into a picture with a border of Untouched around it.
QImage Picture(TrendChart& chart) {
    QImage image(chart.size() + QSize(2 * Border, 2 * Border), QImage::Format_ARGB32);
    image.fill(Untouched);
    chart.render(&image, QPoint(Border, Border));
    return image;
}

// The points (in the widget's coordinates) whose pixel matches.
QList<QPoint> Matching(const QImage& image, bool (*match)(QRgb)) {
    QList<QPoint> out;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (match(image.pixel(x, y))) out.append(QPoint(x - Border, y - Border));
    return out;
}

} // namespace

class TestTrendChart : public QObject {
    Q_OBJECT

private slots:
    void paint_data() {
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("fill");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("ch1Drawn");
        QTest::newRow("no points") << 0 << int(Fill::Values) << QSize(640, 360) << false;
        QTest::newRow("one point: a dot") << 1 << int(Fill::Values) << QSize(640, 360) << true;
        QTest::newRow("many points") << 20000 << int(Fill::Values) << QSize(640, 360) << true;
        QTest::newRow("all values missing") << 50 << int(Fill::Missing) << QSize(640, 360) << false;
        QTest::newRow("many points, smallest size") << 20000 << int(Fill::Values) << QSize(320, 200) << true;
        QTest::newRow("no room at all") << 300 << int(Fill::Values) << QSize(12, 8) << false;
    }
    void paint() {
        QFETCH(int, points);
        QFETCH(int, fill);
        QFETCH(QSize, size);
        QFETCH(bool, ch1Drawn);
        TrendChart chart;
        chart.resize(size);
        chart.show();
        for (int i = 0; i < points; ++i)
            chart.Append(T0 + i * 1000LL, ValuesAt(i, static_cast<Fill>(fill)));
        const QImage image = Picture(chart);
        const QRect widget(Border, Border, size.width(), size.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!widget.contains(x, y))
                    QVERIFY2(image.pixel(x, y) == Untouched,
                             qPrintable(QStringLiteral("painted at %1,%2").arg(x).arg(y)));
        if (size.width() < 100) return; // too small for a plot: not crashing and staying inside is all
        // CH1 shows only inside the plot (a dot at the edge a little over it) and in its legend swatch.
        const QRect plot = chart.PlotRect().adjusted(-3, -3, 4, 4);
        bool inPlot = false;
        for (const QPoint& p : Matching(image, Blue)) {
            QVERIFY2(plot.contains(p) || chart.LegendRect(0).contains(p),
                     qPrintable(QStringLiteral("CH1 at %1,%2").arg(p.x()).arg(p.y())));
            inPlot = inPlot || plot.contains(p);
        }
        QCOMPARE(inPlot, ch1Drawn);
        QCOMPARE(chart.Pieces(0).isEmpty(), !ch1Drawn);
    }

    // A hidden series draws nothing and its legend entry fades; shown again, it draws as before.
    void hiddenSeries() {
        TrendChart chart;
        chart.resize(640, 360);
        chart.show();
        for (int i = 0; i < 600; ++i)
            chart.Append(T0 + i * 1000LL, ValuesAt(i, Fill::Values));
        auto redInPlot = [&](const QImage& image) {
            int n = 0;
            for (const QPoint& p : Matching(image, Red))
                if (chart.PlotRect().contains(p)) ++n;
            return n;
        };
        auto swatch = [&](const QImage& image, std::size_t s) {
            const QRect r = chart.LegendRect(s);
            return QColor(image.pixel(r.left() + 3 + Border, r.center().y() + Border));
        };
        const QImage shown = Picture(chart);
        QVERIFY(redInPlot(shown) > 50);
        chart.SetSeriesVisible(1, false);
        const QImage hidden = Picture(chart);
        QCOMPARE(redInPlot(hidden), 0);
        QVERIFY2(swatch(hidden, 1).lightness() > swatch(shown, 1).lightness() + 40,
                 qPrintable(swatch(hidden, 1).name()));
        QCOMPARE(swatch(hidden, 0), swatch(shown, 0));
        chart.SetSeriesVisible(1, true);
        QCOMPARE(redInPlot(Picture(chart)), redInPlot(shown));
    }

    // Whatever the span and width, neighbouring time labels have room for "00:00:00"; the span is
    // the points' (at least 10 s).
    void timeLabelsApart_data() {
        QTest::addColumn<int>("spanS");
        QTest::addColumn<int>("width");
        for (const int w : {400, 900})
            for (const int s : {3, 10, 300, 3600, 86400})
                QTest::addRow("%d s at %d px", s, w) << s << w;
    }
    void timeLabelsApart() {
        QFETCH(int, spanS);
        QFETCH(int, width);
        TrendChart chart;
        chart.resize(width, 360);
        Values v;
        v[0] = 250;
        chart.Append(T0, v);
        chart.Append(T0 + spanS * 1000LL, v);
        const double span = std::max(spanS * 1000.0, 10000.0);
        QCOMPARE(chart.XRange(), QPointF(double(T0), double(T0) + span));
        const double apart = static_cast<double>(chart.TimeStepMs()) / span * chart.PlotRect().width();
        QVERIFY2(apart >= chart.fontMetrics().horizontalAdvance(QStringLiteral("00:00:00")),
                 qPrintable(QString::number(apart)));
    }

    // A click toggles the entry it began and ended on; one that ends on another entry does nothing.
    void legendClick() {
        TrendChart chart;
        chart.resize(640, 360);
        chart.show();
        QVERIFY(QTest::qWaitForWindowExposed(&chart));
        QTest::mousePress(&chart, Qt::LeftButton, {}, chart.LegendRect(0).center());
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, chart.LegendRect(1).center());
        QVERIFY(chart.SeriesVisible(0) && chart.SeriesVisible(1));
        QTest::mouseClick(&chart, Qt::RightButton, {}, chart.LegendRect(1).center());
        QVERIFY(chart.SeriesVisible(1));
        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.LegendRect(1).center());
        QVERIFY(!chart.SeriesVisible(1));
        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.PlotRect().center());
        QVERIFY(!chart.SeriesVisible(1));
        QTest::mouseClick(&chart, Qt::LeftButton, {}, chart.LegendRect(1).center());
        QVERIFY(chart.SeriesVisible(1));
    }
};

QTEST_MAIN(TestTrendChart)
#include "test_trendchart.moc"
