// SPDX-License-Identifier: GPL-3.0-or-later
// The data logger's chart with a day at 1 s (86 400 points in each of its five series, a few faults
// and missed replies among them): the memory those points take, and how long a redraw takes after a
// new point and after a resize. The CSV row's write is timed too (it happens inside a cycle), and
// the sync that hands the rows to the disk.
#include "app/logger/csvfile.h"
#include "app/logger/trendchart.h"
#include "bench/benchutil.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <cmath>
#include <malloc.h>

namespace {

using tk86::logger::TrendChart;
using Values = std::array<std::optional<int>, tk86::logger::ValueCount>;

Values ValuesAt(int i) {
    Values v;
    for (std::size_t s = 0; s < v.size(); ++s)
        v[s] = static_cast<int>(235 + 12 * std::sin(i / (300.0 + 50.0 * static_cast<double>(s))));
    if (i % 997 == 0) v[1].reset(); // a sensor fault now and then
    if (i % 5000 < 3) v = Values{}; // a few missed replies in a row
    return v;
}

// Milliseconds of one redraw: the rebuild the event loop runs, then a synchronous paint.
double Redraw(TrendChart& chart) {
    const double start = bench::NowMs();
    QCoreApplication::processEvents();
    chart.repaint();
    return bench::NowMs() - start;
}

int Child(int points) {
    TrendChart chart;
    chart.resize(900, 500);
    chart.show();
    bench::RunEventsFor(200);
    malloc_trim(0);
    const long before = bench::RssKb();
    const qint64 t0 = 1780308000000;
    for (int i = 0; i < points; ++i)
        chart.Append(t0 + i * 1000LL, ValuesAt(i));
    Redraw(chart);
    std::vector<double> fresh, resized;
    for (int i = 0; i < 20; ++i) {
        const double start = bench::NowMs();
        chart.Append(t0 + (points + i) * 1000LL, ValuesAt(points + i));
        Redraw(chart);
        fresh.push_back(bench::NowMs() - start);
    }
    for (int i = 0; i < 20; ++i) {
        chart.resize(i % 2 ? 900 : 1100, i % 2 ? 500 : 600);
        resized.push_back(Redraw(chart));
    }
    malloc_trim(0);
    const long after = bench::RssKb();
    // The CSV row of one cycle, written through to the system (with the check that the path still
    // names the file), and the sync that hands the rows to the disk at least every 10 s: at 1 s,
    // one sync for ten rows.
    QTemporaryDir dir;
    tk86::logger::CsvFile file;
    if (!file.Open(dir.filePath(QStringLiteral("bench.csv")).toStdString()).ok()) return 1;
    std::vector<double> rows, syncs;
    for (int i = 0; i < 200; ++i) {
        const double start = bench::NowMs();
        if (!file.Append({std::chrono::system_clock::now(), ValuesAt(i)}).ok()) return 1;
        rows.push_back(bench::NowMs() - start);
        if (i % 10 != 9) continue;
        const double synced = bench::NowMs();
        if (!file.Sync().ok()) return 1;
        syncs.push_back(bench::NowMs() - synced);
    }
    const double perRow = bench::SpreadOf(rows).median + bench::SpreadOf(syncs).median / 10;
    std::printf("point %f\nresize %f\nmemory %f\nrow %f\nsync %f\nperrow %f\n", bench::SpreadOf(fresh).max,
                bench::SpreadOf(resized).max, (after - before) / 1024.0, bench::SpreadOf(rows).max,
                bench::SpreadOf(syncs).median, perRow);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    const int points = quick ? 2000 : 86400;
    if (argc > 1 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        return Child(points);
    }
    QCoreApplication app(argc, argv);
    const int runs = quick ? 1 : 3;
    std::vector<double> point, resize, memory, row, sync, perRow;
    for (int r = 0; r < runs; ++r) {
        const QMap<QString, double> v = bench::ChildFigures(quick, QStringLiteral("logger chart"));
        if (!v.contains(QStringLiteral("row")))
            bench::Broken(QStringLiteral("logger chart run printed nothing"));
        point.push_back(v[QStringLiteral("point")]);
        resize.push_back(v[QStringLiteral("resize")]);
        memory.push_back(v[QStringLiteral("memory")]);
        row.push_back(v[QStringLiteral("row")]);
        sync.push_back(v[QStringLiteral("sync")]);
        perRow.push_back(v[QStringLiteral("perrow")]);
    }
    const auto p = bench::SpreadOf(point), z = bench::SpreadOf(resize), m = bench::SpreadOf(memory),
               w = bench::SpreadOf(row), y = bench::SpreadOf(sync), c = bench::SpreadOf(perRow);
    const QString n = QString::number(points);
    bench::Row(QStringLiteral("Logger chart, redraw after a new point, 5 × %1 points (slowest of 20)").arg(n),
               bench::Show(p, 1, QStringLiteral("ms"), runs), QStringLiteral("under 50 ms"), p.median < 50);
    bench::Row(QStringLiteral("Logger chart, redraw after a resize, 5 × %1 points (slowest of 20)").arg(n),
               bench::Show(z, 1, QStringLiteral("ms"), runs), QStringLiteral("under 50 ms"), z.median < 50);
    bench::Row(QStringLiteral("Logger chart memory, 5 × %1 points").arg(n),
               bench::Show(m, 1, QStringLiteral("MB"), runs), QStringLiteral("under 30 MB"), m.median < 30);
    bench::Row(QStringLiteral("Logger CSV row written through (slowest of 200)"),
               bench::Show(w, 3, QStringLiteral("ms"), runs), QStringLiteral("under 1 ms"), w.median < 1);
    bench::Row(QStringLiteral("Logger CSV sync of ten rows, fdatasync (median of 20)"),
               bench::Show(y, 3, QStringLiteral("ms"), runs), QStringLiteral("under 10 ms"), y.median < 10);
    bench::Row(QStringLiteral("Logger CSV cost per row at 1 s: its write and a tenth of a sync (median)"),
               bench::Show(c, 3, QStringLiteral("ms"), runs), QStringLiteral("under 1 ms"), c.median < 1);
    return 0;
}
