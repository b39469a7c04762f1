// SPDX-License-Identifier: GPL-3.0-or-later
// The logger's chart through its widget: what a paint puts where (lines inside the plot, a gap stays
// a gap, a lone value a dot, a hidden series nothing), the legend click, the wheel, drag and box that
// zoom and pan and the return to following, the cursor's label, the value axes, the limit bands and
// the export.
#include "app/logger/trendchart.h"

#include <QDateTime>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <functional>

using tk86::logger::AxisMode;
using tk86::logger::TrendChart;
using Values = std::array<std::optional<int>, tk86::logger::ValueCount>;

namespace {

constexpr qint64 T0 = 1780308000000; // 2026-06-01 10:00:00 UTC
// What the picture holds where the widget did not paint.
constexpr QRgb Untouched = 0xffff00ff;
constexpr int Border = 40;

enum class Fill { Values, Missing };

Values Wavy(int i, Fill fill) {
    Values v;
    if (fill == Fill::Missing) return v;
    for (std::size_t s = 0; s < v.size(); ++s)
        v[s] = static_cast<int>(235 + 120 * std::sin(i / (300.0 + 50.0 * static_cast<double>(s)))) -
               static_cast<int>(s) * 200;
    if (i % 97 == 5) v[0].reset(); // a fault now and then
    return v;
}

// Rows at 1 s from T0, the values from fill.
void AppendRows(TrendChart& chart, int rows, const std::function<Values(int)>& fill) {
    for (int i = 0; i < rows; ++i)
        chart.Append(T0 + i * 1000LL, fill(i));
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
    chart.PlotRect(); // drawn as the points are now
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

// The pixel column of a time, ms since the epoch.
int Column(const TrendChart& chart, qint64 ms) {
    const QPointF x = chart.XRange();
    const QRect plot = chart.PlotRect();
    return plot.left() + static_cast<int>(std::lround((double(ms) - x.x()) / (x.y() - x.x()) * plot.width()));
}

void Wheel(TrendChart& chart, QPoint at, int delta, Qt::KeyboardModifiers modifiers) {
    QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, modifiers,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
}

// The pointer moved to at, with buttons held; sent to the chart itself, as a desktop's pointer may
// be elsewhere.
void Move(TrendChart& chart, QPoint at, Qt::MouseButtons buttons = Qt::NoButton,
          Qt::KeyboardModifiers modifiers = {}) {
    QMouseEvent move(QEvent::MouseMove, QPointF(at), chart.mapToGlobal(QPointF(at)), Qt::NoButton, buttons,
                     modifiers);
    QApplication::sendEvent(&chart, &move);
}

void Drag(TrendChart& chart, QPoint from, QPoint to, Qt::KeyboardModifiers modifiers) {
    QTest::mousePress(&chart, Qt::LeftButton, modifiers, from);
    Move(chart, (from + to) / 2, Qt::LeftButton, modifiers);
    Move(chart, to, Qt::LeftButton, modifiers);
    QTest::mouseRelease(&chart, Qt::LeftButton, modifiers, to);
}

// A value on the plot's axes at a pixel: time in ms, the left value axis.
double TimeAt(const TrendChart& chart, int x) {
    const QPointF r = chart.XRange();
    const QRect plot = chart.PlotRect();
    return r.x() + (x - plot.left()) * (r.y() - r.x()) / plot.width();
}
double ValueAt(const TrendChart& chart, int y) {
    const QPointF r = chart.YRange();
    const QRect plot = chart.PlotRect();
    return r.y() - (y - plot.top()) * (r.y() - r.x()) / plot.height();
}

} // namespace

class TestTrendChart : public QObject {
    Q_OBJECT

    std::unique_ptr<TrendChart> Shown(QSize size = {640, 360}) {
        auto chart = std::make_unique<TrendChart>();
        chart->resize(size);
        chart->show();
        return chart;
    }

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
    // Nothing outside the widget; CH1 only inside the plot and in its legend entry.
    void paint() {
        QFETCH(int, points);
        QFETCH(int, fill);
        QFETCH(QSize, size);
        QFETCH(bool, ch1Drawn);
        auto chart = Shown(size);
        AppendRows(*chart, points, [fill](int i) { return Wavy(i, static_cast<Fill>(fill)); });
        const QImage image = Picture(*chart);
        const QRect widget(Border, Border, size.width(), size.height());
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (!widget.contains(x, y))
                    QVERIFY2(image.pixel(x, y) == Untouched,
                             qPrintable(QStringLiteral("painted at %1,%2").arg(x).arg(y)));
        if (size.width() < 100) return; // too small for a plot: not crashing and staying inside is all
        const QRect plot = chart->PlotRect().adjusted(-3, -3, 4, 4);
        bool inPlot = false;
        for (const QPoint& p : Matching(image, Blue)) {
            QVERIFY2(plot.contains(p) || chart->LegendRect(0).contains(p),
                     qPrintable(QStringLiteral("CH1 at %1,%2").arg(p.x()).arg(p.y())));
            inPlot = inPlot || plot.contains(p);
        }
        QCOMPARE(inPlot, ch1Drawn);
        QCOMPARE(chart->Pieces(0).isEmpty(), !ch1Drawn);
    }

    // Missing values between two stretches leave the columns between them empty, with few points a
    // column and with many (which QCustomPlot thins); a value between gaps is a dot.
    void gapStaysAGap_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("gapFrom");
        QTest::addColumn<int>("gapTo"); // first row after the gap
        QTest::newRow("few points") << 100 << 40 << 60;
        QTest::newRow("many points a column") << 20000 << 8000 << 12000;
        QTest::newRow("a lone value: a dot") << 100 << 1 << 100;
    }
    void gapStaysAGap() {
        QFETCH(int, rows);
        QFETCH(int, gapFrom);
        QFETCH(int, gapTo);
        auto chart = Shown();
        AppendRows(*chart, rows, [&](int i) {
            Values v;
            if (i < gapFrom || i >= gapTo) v[0] = 250 + (i % 7);
            return v;
        });
        const QImage image = Picture(*chart);
        const QRect plot = chart->PlotRect();
        // Clear of the last value's dot before the gap and the first value after it.
        const int from = Column(*chart, T0 + (gapFrom - 1) * 1000LL) + 4;
        const int to = Column(*chart, T0 + gapTo * 1000LL) - 4;
        int before = 0, inside = 0, after = 0;
        for (const QPoint& p : Matching(image, Blue)) {
            if (!plot.contains(p)) continue;
            (p.x() < from ? before : p.x() > to ? after : inside)++;
        }
        QCOMPARE(inside, 0);
        QVERIFY(before > 0);
        QCOMPARE(after > 0, gapTo < rows);
        QCOMPARE(chart->Pieces(0).size(), gapTo < rows ? 2 : 1);
        QCOMPARE(chart->Pieces(0).first().size(), gapFrom);
    }

    // A hidden series draws nothing and its legend entry fades; shown again, it draws as before.
    void hiddenSeries() {
        auto chart = Shown();
        AppendRows(*chart, 600, [](int i) { return Wavy(i, Fill::Values); });
        auto redInPlot = [&](const QImage& image) {
            int n = 0;
            for (const QPoint& p : Matching(image, Red))
                if (chart->PlotRect().contains(p)) ++n;
            return n;
        };
        auto redInLegend = [&](const QImage& image) {
            int n = 0;
            for (const QPoint& p : Matching(image, Red))
                if (chart->LegendRect(1).contains(p)) ++n;
            return n;
        };
        const QImage shown = Picture(*chart);
        QVERIFY(redInPlot(shown) > 50);
        QVERIFY(redInLegend(shown) > 0);
        chart->SetSeriesVisible(1, false);
        const QImage hidden = Picture(*chart);
        QCOMPARE(redInPlot(hidden), 0);
        QCOMPARE(redInLegend(hidden), 0); // faded
        QVERIFY(chart->Pieces(1).isEmpty());
        chart->SetSeriesVisible(1, true);
        QCOMPARE(redInPlot(Picture(*chart)), redInPlot(shown));
    }

    // A click toggles the entry it began and ended on; one that ends on another entry does nothing.
    void legendClick() {
        auto chart = Shown();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        QTest::mousePress(chart.get(), Qt::LeftButton, {}, chart->LegendRect(0).center());
        QTest::mouseRelease(chart.get(), Qt::LeftButton, {}, chart->LegendRect(1).center());
        QVERIFY(chart->SeriesVisible(0) && chart->SeriesVisible(1));
        QTest::mouseClick(chart.get(), Qt::RightButton, {}, chart->LegendRect(1).center());
        QVERIFY(chart->SeriesVisible(1));
        QTest::mouseClick(chart.get(), Qt::LeftButton, {}, chart->LegendRect(1).center());
        QVERIFY(!chart->SeriesVisible(1));
        QTest::mouseClick(chart.get(), Qt::LeftButton, {}, chart->PlotRect().center());
        QVERIFY(!chart->SeriesVisible(1));
        QTest::mouseClick(chart.get(), Qt::LeftButton, {}, chart->LegendRect(1).center());
        QVERIFY(chart->SeriesVisible(1));
        QCOMPARE(chart->LegendText(1), QStringLiteral("CH2 —"));
    }

    // Each gesture moves the ranges as asked and ends the following; Home returns to it.
    void zoomAndPan_data() {
        QTest::addColumn<QString>("gesture");
        for (const char* g : {"wheel in", "wheel out", "ctrl wheel", "drag", "shift box"})
            QTest::newRow(g) << QString::fromLatin1(g);
    }
    void zoomAndPan() {
        QFETCH(QString, gesture);
        auto chart = Shown();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        AppendRows(*chart, 3600, [](int i) { return Wavy(i, Fill::Values); });
        const QPointF x0 = chart->XRange(), y0 = chart->YRange();
        const QRect plot = chart->PlotRect();
        QCOMPARE(x0, QPointF(double(T0), double(T0 + 3599000)));
        QVERIFY(chart->Following());
        const QPoint at = plot.topLeft() + QPoint(plot.width() / 3, plot.height() / 4);
        const QPoint to = plot.topLeft() + QPoint(plot.width() * 2 / 3, plot.height() / 2);
        const double timeAt = TimeAt(*chart, at.x()), valueAt = ValueAt(*chart, at.y());
        const double timeTo = TimeAt(*chart, to.x()), valueTo = ValueAt(*chart, to.y());
        auto span = [](QPointF r) { return r.y() - r.x(); };
        // A pixel and a half, in time and in degrees.
        const double dt = 1.5 * span(x0) / plot.width(), dv = 1.5 * span(y0) / plot.height();
        if (gesture == QLatin1String("wheel in") || gesture == QLatin1String("wheel out")) {
            const bool in = gesture == QLatin1String("wheel in");
            Wheel(*chart, at, in ? 120 : -120, {});
            // Time grows or shrinks about the cursor; the values stay.
            QVERIFY(in ? span(chart->XRange()) < span(x0) * 0.9 : span(chart->XRange()) > span(x0) * 1.1);
            QVERIFY(std::abs(TimeAt(*chart, at.x()) - timeAt) < dt);
            QCOMPARE(chart->YRange(), y0);
        } else if (gesture == QLatin1String("ctrl wheel")) {
            Wheel(*chart, at, 120, Qt::ControlModifier);
            QCOMPARE(chart->XRange(), x0);
            QVERIFY(span(chart->YRange()) < span(y0) * 0.9);
            QVERIFY(std::abs(ValueAt(*chart, at.y()) - valueAt) < dv);
        } else if (gesture == QLatin1String("drag")) {
            Drag(*chart, at, to, {});
            // What was under the press is under the release.
            QVERIFY(std::abs(TimeAt(*chart, to.x()) - timeAt) < dt);
            QVERIFY(std::abs(ValueAt(*chart, to.y()) - valueAt) < dv);
            QVERIFY(std::abs(span(chart->XRange()) - span(x0)) < 1);
        } else {
            Drag(*chart, at, to, Qt::ShiftModifier);
            // The box's corners become the plot's (QCustomPlot counts the box's last pixel row in).
            QVERIFY(std::abs(chart->XRange().x() - timeAt) < dt &&
                    std::abs(chart->XRange().y() - timeTo) < dt);
            QVERIFY(std::abs(chart->YRange().x() - valueTo) < 2 * dv &&
                    std::abs(chart->YRange().y() - valueAt) < dv);
        }
        QVERIFY(!chart->Following());
        // A new point leaves the view where the user put it.
        const QPointF moved = chart->XRange();
        chart->Append(T0 + 3600000, Wavy(3600, Fill::Values));
        QCOMPARE(chart->XRange(), moved);
        chart->setFocus();
        QTest::keyClick(chart.get(), Qt::Key_Home);
        QVERIFY(chart->Following());
        QCOMPARE(chart->XRange(), QPointF(double(T0), double(T0 + 3600000)));
        chart->Append(T0 + 3601000, Wavy(3601, Fill::Values));
        QCOMPARE(chart->XRange().y(), double(T0 + 3601000));
    }

    // The line snaps to the row nearest the cursor; the label gives its time and each shown
    // series' value there, a missing one as a dash.
    void cursorLabel_data() {
        QTest::addColumn<double>("seconds"); // where the cursor is, after T0
        QTest::addColumn<int>("hidden");     // a series hidden, or -1
        QTest::addColumn<int>("row");
        QTest::addColumn<QStringList>("values");
        QTest::newRow("on a row") << 30.0 << -1 << 30
                                  << QStringList{"CH1 23.0", "CH2 44.0", "CH3 —", "CH4 350.0",
                                                 "设备温度 30.0"};
        QTest::newRow("nearer the next row")
            << 30.7 << -1 << 31 << QStringList{"CH1 23.1", "CH2 43.8", "CH3 —", "CH4 350.0", "设备温度 30.0"};
        QTest::newRow("CH1 missing") << 50.0 << -1 << 50
                                     << QStringList{"CH1 —", "CH2 40.0", "CH3 —", "CH4 350.0",
                                                    "设备温度 30.0"};
        QTest::newRow("a hidden series is left out")
            << 10.0 << 3 << 10 << QStringList{"CH1 21.0", "CH2 48.0", "CH3 —", "设备温度 30.0"};
    }
    void cursorLabel() {
        QFETCH(double, seconds);
        QFETCH(int, hidden);
        QFETCH(int, row);
        QFETCH(QStringList, values);
        auto chart = Shown();
        QVERIFY(QTest::qWaitForWindowExposed(chart.get()));
        AppendRows(*chart, 100, [](int i) {
            Values v;
            if (i != 50) v[0] = 200 + i;
            v[1] = 500 - 2 * i;
            v[3] = 3500;
            v[4] = 300;
            return v;
        });
        if (hidden >= 0) chart->SetSeriesVisible(static_cast<std::size_t>(hidden), false);
        QVERIFY(!chart->CursorShown());
        const QPoint at(Column(*chart, T0 + std::llround(seconds * 1000)), chart->PlotRect().center().y());
        Move(*chart, at);
        QVERIFY(chart->CursorShown());
        const QString time =
            QDateTime::fromMSecsSinceEpoch(T0 + row * 1000LL).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QCOMPARE(chart->CursorText(), (QStringList{time} + values).join(QLatin1Char('\n')));
        // Outside the plot, no cursor.
        Move(*chart, QPoint(2, 2));
        QVERIFY(!chart->CursorShown());
    }

    // Each axes choice: which series share a value axis, and each axis fitted to what it carries.
    void axes_data() {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("ch4Right");
        QTest::addColumn<QList<bool>>("right");        // each series read off a right axis
        QTest::addColumn<QList<int>>("sameAxisAsCh1"); // the series whose range is CH1's
        QTest::newRow("one axis") << int(AxisMode::Shared) << false
                                  << QList<bool>{false, false, false, false, false} << QList<int>{1, 2, 3, 4};
        QTest::newRow("internal on the second axis")
            << int(AxisMode::Second) << false << QList<bool>{false, false, false, false, true}
            << QList<int>{1, 2, 3};
        QTest::newRow("CH4 picked for the second axis")
            << int(AxisMode::Second) << true << QList<bool>{false, false, false, true, true}
            << QList<int>{1, 2};
        QTest::newRow("each its own range")
            << int(AxisMode::Own) << false << QList<bool>{false, true, false, true, false} << QList<int>{};
    }
    void axes() {
        QFETCH(int, mode);
        QFETCH(bool, ch4Right);
        QFETCH(QList<bool>, right);
        QFETCH(QList<int>, sameAxisAsCh1);
        auto chart = Shown();
        // CH1 to CH3 about 25 °C, CH4 about 350 °C, the internal temperature 30 °C.
        AppendRows(*chart, 200, [](int i) {
            Values v{250 + i % 10, 240 + i % 10, 260 + i % 10, 3500 + i % 10, 300 + i % 3};
            return v;
        });
        chart->SetOnSecondAxis(3, ch4Right);
        chart->SetAxisMode(static_cast<AxisMode>(mode));
        const std::array<std::pair<double, double>, 5> data = {
            {{25.0, 25.9}, {24.0, 24.9}, {26.0, 26.9}, {350.0, 350.9}, {30.0, 30.2}}};
        for (std::size_t s = 0; s < 5; ++s) {
            QCOMPARE(chart->DrawnOnRight(s), right[int(s)]);
            const QPointF r = chart->ValueRange(s);
            QVERIFY2(r.x() < data[s].first && r.y() > data[s].second, qPrintable(QString::number(s)));
            if (s > 0) QCOMPARE(chart->ValueRange(s) == chart->ValueRange(0), sameAxisAsCh1.contains(int(s)));
        }
        // The first axis carries CH1: fitted to its series, not to a 350 degree line elsewhere.
        QCOMPARE(chart->ValueRange(0).y() > 300, sameAxisAsCh1.contains(3));
    }

    // A limit band lies between the low and the high limit in the channel's colour, and goes with
    // its series.
    void limitBand() {
        auto chart = Shown();
        AppendRows(*chart, 100, [](int i) {
            Values v;
            v[0] = i < 50 ? 100 : 400;
            return v;
        });
        tk86::logger::Limits limits{};
        limits[0] = {200, 300};
        chart->SetLimits(limits);
        const QRect plot = chart->PlotRect();
        auto pixelOf = [&](double value) {
            const QPointF r = chart->YRange();
            return plot.top() + static_cast<int>((r.y() - value) / (r.y() - r.x()) * plot.height());
        };
        const int x = plot.left() + plot.width() / 4;
        auto tinted = [&](const QImage& image, double value) {
            const QColor c = image.pixelColor(x + Border, pixelOf(value) + Border);
            return c.blue() > c.red() + 10 && c.lightness() > 200;
        };
        const QImage banded = Picture(*chart);
        QVERIFY(tinted(banded, 24.3));
        QVERIFY(!tinted(banded, 36.7));
        QVERIFY(!tinted(banded, 13.3));
        chart->SetSeriesVisible(0, false);
        chart->Follow();
        QVERIFY(!tinted(Picture(*chart), 24.3));
    }

    // PNG and PDF by the name's suffix, at the chart's size; another suffix writes nothing.
    void exportFile_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic"); // empty: refused
        QTest::newRow("png") << "chart.png" << QByteArray("\x89PNG");
        QTest::newRow("upper-case suffix") << "chart.PNG" << QByteArray("\x89PNG");
        QTest::newRow("pdf") << "chart.pdf" << QByteArray("%PDF");
        QTest::newRow("other") << "chart.jpg" << QByteArray();
    }
    void exportFile() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        auto chart = Shown(QSize(700, 420));
        AppendRows(*chart, 600, [](int i) { return Wavy(i, Fill::Values); });
        const QString path = dir.filePath(name);
        QCOMPARE(chart->Export(path), !magic.isEmpty());
        QFile f(path);
        QCOMPARE(f.exists(), !magic.isEmpty());
        if (magic.isEmpty()) return;
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(4).startsWith(magic));
        if (magic.startsWith("\x89")) {
            const QImage image(path);
            QCOMPARE(image.size(), QSize(700, 420));
            QVERIFY(!Matching(image.convertToFormat(QImage::Format_ARGB32), Blue).isEmpty());
        }
    }
};

QTEST_MAIN(TestTrendChart)
#include "test_trendchart.moc"
