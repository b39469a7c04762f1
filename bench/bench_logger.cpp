// SPDX-License-Identifier: GPL-3.0-or-later
// The data logger's chart with an hour, a day and a week of points at 1 s (five series, a few faults
// and missed replies among them): how long a redraw takes after a new point, after a resize and
// after a zoom with the wheel, the memory the points take, and how long a week's CSV record takes to
// open (read, into the chart, drawn). The CSV row's write is timed too (it happens inside a cycle),
// and the sync that hands the rows to the disk. And a cycle of 1, 4 and 8 stations through the
// window's request path on virtual time (a fake line that answers after the frames' line time),
// beside the sum of the frames' line times worked out here from their lengths, and the logger's own
// estimate that decides whether a cycle fits its interval.
#include "app/logger/csvfile.h"
#include "app/logger/frmLogger.h"
#include "app/logger/recordfile.h"
#include "app/logger/trendchart.h"
#include "app/window/frmMain.h"
#include "bench/benchutil.h"
#include "codec/hexframe.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QWheelEvent>
#include <cmath>
#include <malloc.h>

namespace {

using tk86::logger::TrendChart;
using Values = std::array<std::optional<int>, tk86::logger::ValueCount>;

const char* const PointsVariable = "TK86_BENCH_LOGGER_POINTS";
const char* const StationsVariable = "TK86_BENCH_LOGGER_STATIONS";
constexpr qint64 T0 = 1780308000000;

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

void Wheel(TrendChart& chart, int delta) {
    const QPoint at = chart.PlotRect().center();
    QWheelEvent wheel(at, chart.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&chart, &wheel);
}

// The record the logger writes for these points.
bool WriteRecord(const QString& path, int points) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly)) return false;
    std::string text = tk86::logger::CsvHeader();
    for (int i = 0; i < points; ++i)
        text += tk86::logger::CsvLine(
            {std::chrono::system_clock::time_point(std::chrono::milliseconds(T0 + i * 1000LL)), ValuesAt(i)});
    return f.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

// The bytes of a read's request and of its reply: 8 and 3 + 2 × registers + 2.
constexpr int RequestBytes = 8, TempsReplyBytes = 13, InternalReplyBytes = 7;

// Milliseconds `bytes` take on the line at `baud`, 10 bits a byte.
double LineMs(int bytes, int baud) {
    return bytes * 10 * 1000.0 / baud;
}

// One cycle of `stations` stations through the window on virtual time: the virtual milliseconds
// from its start to its last row, and the frames' line time.
int StationsChild(int stations) {
    tests::WindowFixture fx;
    fx.lib.AddPort(1);
    frmMain* w = fx.MakeWindow();
    fx.lib.SetResponder(1, [](const tk86::ByteArray& written, int baud) {
        std::optional<tk86::FakeSerialLib::Reply> none;
        if (written.size() < 8 || written[1] != 0x03) return none;
        const bool temps = written[3] == 0x28;
        std::string text = QStringLiteral("%1 03 ").arg(written[0], 2, 16, QLatin1Char('0')).toStdString();
        text += temps ? "08 00 eb 00 f1 0d ac 09 c4" : "02 01 2c";
        const int bytes = temps ? TempsReplyBytes : InternalReplyBytes;
        // It answers once the request has crossed the line, and its reply takes its own line time.
        const int delay = static_cast<int>(std::ceil(LineMs(RequestBytes + bytes, baud)));
        return std::optional<tk86::FakeSerialLib::Reply>(
            tk86::FakeSerialLib::Reply{tk86::CompleteFrame(text).value(), delay, {}});
    });
    tests::Set(w, "ComboPort#0;Combt#5;Slaveaddr=1");
    w->findChild<QPushButton*>(QStringLiteral("cmdOpenPort"))->click();
    w->findChild<QAction*>(QStringLiteral("actionDataLogger"))->trigger();
    auto* log = w->findChild<frmLogger*>(QStringLiteral("frmLogger"));
    QTemporaryDir dir;
    if (!log || !dir.isValid()) return 1;
    log->findChild<QLineEdit*>(QStringLiteral("logStations"))->setText(QStringLiteral("1-%1").arg(stations));
    log->findChild<QSpinBox*>(QStringLiteral("logInterval"))->setValue(3600);
    log->findChild<QLineEdit*>(QStringLiteral("logFile"))->setText(dir.filePath(QStringLiteral("cycle.csv")));
    const std::uint64_t start = fx.clock.Now();
    if (!log->StartLogging()) return 1;
    if (!fx.clock.AdvanceUntil([log] { return log->Cycle().Stats().cycles == 1; }, 600000)) return 1;
    const double cycle = static_cast<double>(fx.clock.Now() - start);
    const int baud = 9600;
    const double line = stations * (LineMs(2 * RequestBytes + TempsReplyBytes + InternalReplyBytes, baud));
    std::printf("cycle %f\nline %f\nmissed %d\n", cycle, line, log->Cycle().Stats().missed);
    return 0;
}

int Child(int points) {
    TrendChart chart;
    chart.resize(900, 500);
    chart.show();
    bench::RunEventsFor(200);
    malloc_trim(0);
    const long before = bench::RssKb();
    for (int i = 0; i < points; ++i)
        chart.Append(T0 + i * 1000LL, ValuesAt(i));
    Redraw(chart);
    std::vector<double> fresh, resized, zoomed;
    for (int i = 0; i < 20; ++i) {
        const double start = bench::NowMs();
        chart.Append(T0 + (points + i) * 1000LL, ValuesAt(points + i));
        Redraw(chart);
        fresh.push_back(bench::NowMs() - start);
    }
    for (int i = 0; i < 20; ++i) {
        // The resize itself redraws (QCustomPlot replots in its resize event): timed with it.
        const double start = bench::NowMs();
        chart.resize(i % 2 ? 900 : 1100, i % 2 ? 500 : 600);
        Redraw(chart);
        resized.push_back(bench::NowMs() - start);
    }
    // In twice, out twice: the view stays within the points.
    for (int i = 0; i < 20; ++i) {
        const double start = bench::NowMs();
        Wheel(chart, i % 4 < 2 ? 120 : -120);
        Redraw(chart);
        zoomed.push_back(bench::NowMs() - start);
    }
    malloc_trim(0);
    const long after = bench::RssKb();

    // A record of the same points opened as the window opens one: read, into the chart, drawn.
    QTemporaryDir dir;
    const QString record = dir.filePath(QStringLiteral("record.csv"));
    if (!WriteRecord(record, points)) return 1;
    chart.Clear();
    malloc_trim(0);
    const double opening = bench::NowMs();
    const tk86::logger::Record read = tk86::logger::ReadRecord(record);
    if (read.rows.size() != static_cast<std::size_t>(points)) return 1;
    for (const tk86::logger::RecordRow& row : read.rows)
        chart.Append(row.ms, row.tenths);
    chart.Follow();
    Redraw(chart);
    const double opened = bench::NowMs() - opening;

    // The CSV row of one cycle, written through to the system (with the check that the path still
    // names the file), and the sync that hands the rows to the disk at least every 10 s: at 1 s,
    // one sync for ten rows.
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
    std::printf("point %f\nresize %f\nzoom %f\nmemory %f\nopen %f\nrow %f\nsync %f\nperrow %f\n",
                bench::SpreadOf(fresh).max, bench::SpreadOf(resized).max, bench::SpreadOf(zoomed).max,
                (after - before) / 1024.0, opened, bench::SpreadOf(rows).max, bench::SpreadOf(syncs).median,
                perRow);
    return 0;
}

struct Figures {
    std::vector<double> point, resize, zoom, memory, open, row, sync, perRow;
};

Figures Measure(bool quick, int points, int runs) {
    qputenv(PointsVariable, QByteArray::number(points));
    Figures f;
    for (int r = 0; r < runs; ++r) {
        const QMap<QString, double> v =
            bench::ChildFigures(quick, QStringLiteral("logger chart with %1 points").arg(points));
        if (!v.contains(QStringLiteral("row")))
            bench::Broken(QStringLiteral("logger chart run printed nothing"));
        f.point.push_back(v[QStringLiteral("point")]);
        f.resize.push_back(v[QStringLiteral("resize")]);
        f.zoom.push_back(v[QStringLiteral("zoom")]);
        f.memory.push_back(v[QStringLiteral("memory")]);
        f.open.push_back(v[QStringLiteral("open")]);
        f.row.push_back(v[QStringLiteral("row")]);
        f.sync.push_back(v[QStringLiteral("sync")]);
        f.perRow.push_back(v[QStringLiteral("perrow")]);
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        if (qEnvironmentVariableIsSet(StationsVariable))
            return StationsChild(qEnvironmentVariableIntValue(StationsVariable));
        return Child(qEnvironmentVariableIntValue(PointsVariable));
    }
    QCoreApplication app(argc, argv);
    const int runs = quick ? 1 : 3;
    // An hour, a day and a week at 1 s, with the redraw targets for each.
    struct Span {
        const char* name;
        int points;
        double redrawMs;
    };
    const std::array<Span, 3> spans = {{{"1 h", quick ? 360 : 3600, 16},
                                        {"24 h", quick ? 2000 : 86400, 16},
                                        {"7 days", quick ? 6000 : 604800, 50}}};
    std::array<Figures, 3> figures;
    for (std::size_t i = 0; i < spans.size(); ++i)
        figures[i] = Measure(quick, spans[i].points, runs);

    const Figures& day = figures[1];
    const QString n = QString::number(spans[1].points);
    const auto p = bench::SpreadOf(day.point), z = bench::SpreadOf(day.resize),
               m = bench::SpreadOf(day.memory), w = bench::SpreadOf(day.row), y = bench::SpreadOf(day.sync),
               c = bench::SpreadOf(day.perRow);
    bench::Row(QStringLiteral("Logger chart, redraw after a new point, 5 × %1 points (slowest of 20)").arg(n),
               bench::Show(p, 1, QStringLiteral("ms"), runs), QStringLiteral("under 50 ms"), p.median < 50);
    bench::Row(QStringLiteral("Logger chart, redraw after a resize, 5 × %1 points (slowest of 20)").arg(n),
               bench::Show(z, 1, QStringLiteral("ms"), runs), QStringLiteral("under 50 ms"), z.median < 50);
    bench::Row(QStringLiteral("Logger chart memory, 5 × %1 points").arg(n),
               bench::Show(m, 1, QStringLiteral("MB"), runs), QStringLiteral("under 30 MB"), m.median < 30);
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const Span& s = spans[i];
        const QString what =
            QStringLiteral("%1 at 1 s, 5 × %2 points").arg(QLatin1String(s.name)).arg(s.points);
        const QString target = QStringLiteral("under %1 ms").arg(s.redrawMs);
        const auto point = bench::SpreadOf(figures[i].point), zoom = bench::SpreadOf(figures[i].zoom);
        bench::Row(QStringLiteral("Logger chart, redraw after a new point, %1 (slowest of 20)").arg(what),
                   bench::Show(point, 1, QStringLiteral("ms"), runs), target, point.median < s.redrawMs);
        bench::Row(QStringLiteral("Logger chart, redraw after a wheel zoom, %1 (slowest of 20)").arg(what),
                   bench::Show(zoom, 1, QStringLiteral("ms"), runs), target, zoom.median < s.redrawMs);
    }
    const QString week = QStringLiteral("5 × %1 points").arg(spans[2].points);
    const auto wm = bench::SpreadOf(figures[2].memory), wo = bench::SpreadOf(figures[2].open);
    bench::Row(QStringLiteral("Logger chart memory, 7 days at 1 s, %1").arg(week),
               bench::Show(wm, 1, QStringLiteral("MB"), runs), QStringLiteral("under 60 MB"), wm.median < 60);
    bench::Row(
        QStringLiteral("Logger record opened (read, into the chart, drawn), 7 days at 1 s, %1").arg(week),
        bench::Show(wo, 0, QStringLiteral("ms"), runs), QStringLiteral("under 2000 ms"), wo.median < 2000);
    bench::Row(QStringLiteral("Logger CSV row written through (slowest of 200)"),
               bench::Show(w, 3, QStringLiteral("ms"), runs), QStringLiteral("under 1 ms"), w.median < 1);
    bench::Row(QStringLiteral("Logger CSV sync of ten rows, fdatasync (median of 20)"),
               bench::Show(y, 3, QStringLiteral("ms"), runs), QStringLiteral("under 10 ms"), y.median < 10);
    bench::Row(QStringLiteral("Logger CSV cost per row at 1 s: its write and a tenth of a sync (median)"),
               bench::Show(c, 3, QStringLiteral("ms"), runs), QStringLiteral("under 1 ms"), c.median < 1);
    qunsetenv(PointsVariable);
    // Virtual time: the same every run, so one run a size.
    for (const int n : {1, 4, 8}) {
        qputenv(StationsVariable, QByteArray::number(n));
        const QMap<QString, double> v =
            bench::ChildFigures(quick, QStringLiteral("logger cycle of %1 stations").arg(n));
        if (!v.contains(QStringLiteral("cycle")) || v[QStringLiteral("missed")] != 0)
            bench::Broken(QStringLiteral("logger cycle of %1 stations did not complete").arg(n));
        const double estimate =
            std::chrono::duration<double, std::milli>(tk86::logger::ExpectedCycle(std::size_t(n))).count();
        const double cycle = v[QStringLiteral("cycle")];
        bench::Row(QStringLiteral("Logger cycle of %1 station%2 through the window, 9600 bit/s, virtual time "
                                  "(the frames' line time: %3 ms)")
                       .arg(n)
                       .arg(n > 1 ? QStringLiteral("s") : QString())
                       .arg(v[QStringLiteral("line")], 0, 'f', 1),
                   QStringLiteral("%1 ms").arg(cycle, 0, 'f', 0),
                   QStringLiteral("within the logger's estimate, %1 ms").arg(estimate, 0, 'f', 0),
                   cycle <= estimate);
    }
    qunsetenv(StationsVariable);
    return 0;
}
