// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor, in the window, on the X server the bench runs on: the cost of one
// AddMonitorLine early in the log against one once the log holds 100 000 entries like it, the
// same with the repaint each entry causes (what a user waits for) beside a QPlainTextEdit of the same
// size given the same entries, the resident memory those entries take, and the log at its limit of
// 64 M characters: the memory it then holds and the slowest append, among them those that drop the
// oldest lines.
#include "app/monitor/monitorbox.h"
#include "app/window/frmMain.h"
#include "assets/assets.h"
#include "bench/benchutil.h"
#include "codec/hexframe.h"
#include "platform/messagebox.h"
#include "tests/support/fakesio.h"

#include <QApplication>
#include <QPlainTextEdit>
#include <QProcess>
#include <array>
#include <ctime>
#include <malloc.h>

namespace {

struct Sizes {
    int block;       // entries timed at each end
    int far;         // entries before the second timed block
    qsizetype limit; // the monitor's limit in the run at its limit (0: the window's own)
    int afterLimit;  // entries appended once the limit is reached
};

// Received frames of 17 bytes: heading, CR LF and 50 characters of hex text, 60 bytes in UTF-8. Their
// bytes change from one entry to the next, as a module's readings and check sums do (the same frame
// again and again would be drawn from what the monitor keeps of the last one); made before any timing,
// taken in turn.
class Entries {
public:
    // Heading and frame apart by lineBreak.
    explicit Entries(const QString& lineBreak = QStringLiteral("\r\n")) {
        std::uint32_t state = 1;
        for (QString& entry : entries_) {
            tk86::ByteArray frame;
            for (int i = 0; i < 17; ++i) {
                state = state * 1664525u + 1013904223u;
                frame.push_back(static_cast<std::uint8_t>(state >> 24));
            }
            entry = QStringLiteral("接收: ") + lineBreak + QString::fromStdString(tk86::GetHEXString(frame));
        }
    }
    const QString& Next() { return entries_[next_++ % entries_.size()]; }

private:
    std::array<QString, 8192> entries_;
    std::size_t next_ = 0;
};

struct Cost {
    double call = 0;    // mean µs of the append itself
    double painted = 0; // median µs of the append and the event loop's turn after it (the repaint)
    double paintedMean = 0;
};

// One block of entries. Each entry is followed by the event loop's turn, as entries arrive from
// handlers: the repaint it causes happens as in use, timed apart from the call.
Cost TimeBlock(const std::function<void()>& append, int count) {
    double call = 0;
    std::vector<double> painted;
    for (int i = 0; i < count; ++i) {
        const double start = bench::NowMs();
        append();
        const double added = bench::NowMs();
        QCoreApplication::processEvents();
        call += added - start;
        painted.push_back((bench::NowMs() - start) * 1000.0);
    }
    double sum = 0;
    for (const double p : painted)
        sum += p;
    return {call * 1000.0 / count, bench::SpreadOf(painted).median, sum / count};
}

void Fill(const std::function<void()>& append, int from, int to) {
    for (int i = from; i < to; ++i) {
        append();
        if (i % 64 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
}

// One measurement in a fresh process, so that memory is counted from a clean start.
int Child(const Sizes& n) {
    tk86::FakeSerialLib lib;
    lib.AddPort(1);
    frmMain w(lib);
    w.show();
    bench::RunEventsFor(200);
    Entries entries;
    const auto append = [&] { w.AddMonitorLine(entries.Next()); };
    malloc_trim(0);
    const long before = bench::RssKb();
    const Cost first = TimeBlock(append, n.block);
    Fill(append, n.block, n.far);
    const long after = bench::RssKb();
    const Cost late = TimeBlock(append, n.block);
    // The floor under the repaint: an opaque widget of the monitor's size in the same window, a strip
    // of two rows drawn anew each time, on the same server.
    QWidget strip(&w);
    strip.setGeometry(16, 600 - 107, 670, 105);
    strip.setAutoFillBackground(true);
    strip.show();
    bench::RunEventsFor(100);
    const Cost floor = TimeBlock([&] { strip.update(0, 70, 670, 35); }, n.block);
    std::printf("first %f\nlate %f\nlatepainted %f\nlatepaintedmean %f\nfloor %f\nmemory %f\n", first.call,
                late.call, late.painted, late.paintedMean, floor.painted, (after - before) / 1024.0);
    return 0;
}

// The same entries in a QPlainTextEdit of the monitor's size and font, in a window of its own.
int Peer(const Sizes& n) {
    QWidget window;
    window.resize(718, 587);
    auto* edit = new QPlainTextEdit(&window);
    edit->setGeometry(16, 469, 686, 107);
    edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont font = edit->font();
    font.setPointSizeF(9);
    edit->setFont(font);
    window.show();
    bench::RunEventsFor(200);
    Entries entries(QStringLiteral("\n"));
    const auto append = [&] { edit->appendPlainText(entries.Next()); };
    Fill(append, 0, n.far);
    const Cost late = TimeBlock(append, n.block);
    std::printf("peerpainted %f\n", late.painted);
    return 0;
}

// The CPU time this thread has used, in milliseconds: an append's own work, whatever else the
// machine runs meanwhile.
double ThreadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// The log filled to its limit and beyond: the memory it holds just before it first drops lines, the
// peak, and the slowest append of all, those that drop lines among them, by the work each takes (its
// CPU time) and by the clock.
int AtLimit(const Sizes& n) {
    tk86::FakeSerialLib lib;
    lib.AddPort(1);
    frmMain w(lib);
    w.show();
    auto* box = w.findChild<tk86::MonitorBox*>(QStringLiteral("txtMonitor"));
    if (!box) bench::Broken(QStringLiteral("no monitor"));
    if (n.limit > 0) box->SetLimit(n.limit);
    bench::RunEventsFor(200);
    Entries entries;
    malloc_trim(0);
    const long before = bench::RssKb();
    long full = 0;
    double slowest = 0, slowestTrim = 0, slowestWall = 0;
    int trims = 0, after = -1;
    for (int i = 0; after < n.afterLimit; ++i) {
        const qsizetype length = box->Length();
        if (after < 0 && length + 60 > box->Limit()) { // the next entry passes the limit
            QCoreApplication::processEvents();
            full = bench::RssKb();
            after = 0;
        }
        const double start = bench::NowMs(), cpu = ThreadCpuMs();
        w.AddMonitorLine(entries.Next());
        const double ms = ThreadCpuMs() - cpu;
        slowestWall = std::max(slowestWall, bench::NowMs() - start);
        slowest = std::max(slowest, ms);
        if (box->Length() < length) {
            ++trims;
            slowestTrim = std::max(slowestTrim, ms);
        }
        if (after >= 0) ++after;
        if (i % 64 == 0) QCoreApplication::processEvents();
    }
    const long peak = bench::PeakRssKb();
    std::printf("limitmemory %f\nlimitpeak %f\nslowest %f\nslowesttrim %f\nslowestwall %f\ntrims %d\n"
                "limitchars %f\n",
                (full - before) / 1024.0, (peak - before) / 1024.0, slowest, slowestTrim, slowestWall, trims,
                static_cast<double>(box->Limit()));
    return 0;
}

QMap<QString, double> Run(const QString& mode, bool quick) {
    QProcess child;
    QStringList args{mode};
    if (quick) args << QStringLiteral("--quick");
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(600000) || child.exitCode() != 0)
        bench::Broken(QStringLiteral("monitor run %1 failed: ").arg(mode) +
                      QString::fromLocal8Bit(child.readAllStandardError()));
    QMap<QString, double> figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const auto parts = line.split(' ');
        if (parts.size() == 2) figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return figures;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    const Sizes n = quick ? Sizes{100, 10000, qsizetype{1} << 20, 40000} : Sizes{1000, 100000, 0, 320000};
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--child" || mode == "--peer" || mode == "--limit") {
        QApplication app(argc, argv);
        tk86::Assets::Load();
        tk86::SetMessageHook([](const QString&, tk86::MsgIcon, const QString&) {});
        return mode == "--child" ? Child(n) : mode == "--peer" ? Peer(n) : AtLimit(n);
    }
    QCoreApplication app(argc, argv);
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM", QStringLiteral("xcb"));
    const int runs = quick ? 1 : 3;
    std::vector<double> first, late, painted, paintedMean, floor, peer, ratio, memory;
    std::vector<double> limitMemory, limitPeak, slowest, slowestTrim, slowestWall, trims;
    double limitChars = 0;
    for (int r = 0; r < runs; ++r) {
        const QMap<QString, double> v = Run(QStringLiteral("--child"), quick);
        const QMap<QString, double> p = Run(QStringLiteral("--peer"), quick);
        const QMap<QString, double> c = Run(QStringLiteral("--limit"), quick);
        if (!v.contains(QStringLiteral("late")) || !p.contains(QStringLiteral("peerpainted")) ||
            !c.contains(QStringLiteral("slowest")))
            bench::Broken(QStringLiteral("monitor run printed nothing"));
        first.push_back(v[QStringLiteral("first")]);
        late.push_back(v[QStringLiteral("late")]);
        painted.push_back(v[QStringLiteral("latepainted")] / 1000.0);
        paintedMean.push_back(v[QStringLiteral("latepaintedmean")] / 1000.0);
        floor.push_back(v[QStringLiteral("floor")] / 1000.0);
        peer.push_back(p[QStringLiteral("peerpainted")] / 1000.0);
        ratio.push_back(v[QStringLiteral("late")] / v[QStringLiteral("first")]);
        memory.push_back(v[QStringLiteral("memory")]);
        limitMemory.push_back(c[QStringLiteral("limitmemory")]);
        limitPeak.push_back(c[QStringLiteral("limitpeak")]);
        slowest.push_back(c[QStringLiteral("slowest")]);
        slowestTrim.push_back(c[QStringLiteral("slowesttrim")]);
        slowestWall.push_back(c[QStringLiteral("slowestwall")]);
        trims.push_back(c[QStringLiteral("trims")]);
        limitChars = c[QStringLiteral("limitchars")];
    }
    const auto f = bench::SpreadOf(first), l = bench::SpreadOf(late), p = bench::SpreadOf(painted),
               q = bench::SpreadOf(ratio), m = bench::SpreadOf(memory);
    const QString far =
        QString::number(n.far + 1) + QStringLiteral(" to ") + QString::number(n.far + n.block);
    bench::Row(QStringLiteral("Monitor append, entries 1 to %1").arg(n.block),
               bench::Show(f, 1, QStringLiteral("µs"), runs), QStringLiteral("under 50 µs"), f.median < 50);
    bench::Row(QStringLiteral("Monitor append, entries %1").arg(far),
               bench::Show(l, 1, QStringLiteral("µs"), runs), QStringLiteral("under 50 µs"), l.median < 50);
    bench::Row(QStringLiteral("Monitor append with the repaint it causes (%1), entries %2, the median entry")
                   .arg(platform, far),
               bench::Show(p, 3, QStringLiteral("ms"), runs) +
                   QStringLiteral(" (mean %1 ms); QPlainTextEdit %2; the server's floor (an opaque strip "
                                  "of two rows drawn anew) %3 ms")
                       .arg(bench::Num(bench::SpreadOf(paintedMean).median, 3),
                            bench::Show(bench::SpreadOf(peer), 3, QStringLiteral("ms"), runs),
                            bench::Num(bench::SpreadOf(floor).median, 3)),
               QStringLiteral("under 0.2 ms an entry on xcb"),
               platform == QLatin1String("xcb") && p.median < 0.2);
    bench::Row(QStringLiteral("Monitor append, late / early"), bench::Show(q, 2, QStringLiteral("×"), runs),
               QStringLiteral("at most 1.5 ×"), q.median <= 1.5);
    bench::Row(QStringLiteral("Monitor memory, %1 entries").arg(n.far),
               bench::Show(m, 1, QStringLiteral("MB"), runs), QStringLiteral("under 40 MB"), m.median < 40);
    const auto lm = bench::SpreadOf(limitMemory), lp = bench::SpreadOf(limitPeak);
    const QString limit = QStringLiteral("%1 M characters").arg(bench::Num(limitChars / (1024 * 1024), 0));
    bench::Row(QStringLiteral("Monitor memory at its limit of %1 (typical entries)").arg(limit),
               bench::Show(lm, 1, QStringLiteral("MB"), runs) +
                   QStringLiteral("; peak %1 MB").arg(bench::Num(lp.median, 1)),
               QStringLiteral("under 100 MB"), lm.median < 100 && lp.median < 100);
    const auto s = bench::SpreadOf(slowest), st = bench::SpreadOf(slowestTrim);
    bench::Row(
        QStringLiteral("Monitor append at its limit of %1, the slowest of %2 (%3 dropping the oldest lines), "
                       "by its CPU time")
            .arg(limit)
            .arg(n.afterLimit)
            .arg(bench::Num(bench::SpreadOf(trims).median, 0)),
        bench::Show(s, 2, QStringLiteral("ms"), runs) +
            QStringLiteral("; slowest that dropped lines %1 ms; by the clock, the slowest %2 ms (the "
                           "machine's other work included)")
                .arg(bench::Num(st.median, 2), bench::Num(bench::SpreadOf(slowestWall).median, 2)),
        QStringLiteral("no append over 2 ms"), s.max <= 2 && bench::SpreadOf(trims).min >= 1);
    return 0;
}
