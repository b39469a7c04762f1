// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor: the cost of one AddMonitorLine early in the log against the same entry once
// the log holds 100 000 of them, the same with the repaint each entry causes (what a user waits
// for), and the resident memory those entries take.
#include "app/window/frmMain.h"
#include "assets/assets.h"
#include "bench/benchutil.h"
#include "codec/hexframe.h"
#include "platform/messagebox.h"
#include "tests/support/fakesio.h"

#include <QApplication>
#include <QProcess>
#include <malloc.h>

namespace {

struct Sizes {
    int block; // entries timed at each end
    int far;   // entries before the second timed block
};

// A received frame of 17 bytes: heading, CR LF and 50 characters of hex text, 60 bytes in UTF-8.
QString TypicalEntry() {
    tk86::ByteArray frame;
    for (int i = 0; i < 17; ++i)
        frame.push_back(static_cast<std::uint8_t>(0x11 * i));
    return QStringLiteral("接收: \r\n") + QString::fromStdString(tk86::GetHEXString(frame));
}

struct Cost {
    double call = 0;    // mean µs of AddMonitorLine itself
    double painted = 0; // mean µs of the call and the event loop's turn after it (the repaint)
};

// One block of entries. Each entry is followed by the event loop's turn, as entries arrive from
// handlers: the repaint it causes happens as in use, timed apart from the call.
Cost TimeBlock(frmMain& w, const QString& entry, int count) {
    double call = 0, painted = 0;
    for (int i = 0; i < count; ++i) {
        const double start = bench::NowMs();
        w.AddMonitorLine(entry);
        const double added = bench::NowMs();
        QCoreApplication::processEvents();
        call += added - start;
        painted += bench::NowMs() - start;
    }
    return {call * 1000.0 / count, painted * 1000.0 / count};
}

// One measurement in a fresh process, so that memory is counted from a clean start.
int Child(const Sizes& n) {
    tk86::FakeSerialLib lib;
    lib.AddPort(1);
    frmMain w(lib);
    w.show();
    bench::RunEventsFor(200);
    const QString entry = TypicalEntry();
    malloc_trim(0);
    const long before = bench::RssKb();
    const Cost first = TimeBlock(w, entry, n.block);
    for (int i = n.block; i < n.far; ++i) {
        w.AddMonitorLine(entry);
        if (i % 64 == 0) QCoreApplication::processEvents();
    }
    QCoreApplication::processEvents();
    const long after = bench::RssKb();
    const Cost late = TimeBlock(w, entry, n.block);
    std::printf("first %f\nlate %f\nlatepainted %f\nmemory %f\n", first.call, late.call, late.painted,
                (after - before) / 1024.0);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    const Sizes n = quick ? Sizes{100, 10000} : Sizes{1000, 100000};
    if (argc > 1 && std::string(argv[1]) == "--child") {
        QApplication app(argc, argv);
        tk86::Assets::Load();
        tk86::SetMessageHook([](const QString&, tk86::MsgIcon, const QString&) {});
        return Child(n);
    }
    QCoreApplication app(argc, argv);
    const int runs = quick ? 1 : 3;
    std::vector<double> first, late, painted, ratio, memory;
    for (int r = 0; r < runs; ++r) {
        const QMap<QString, double> v = bench::ChildFigures(quick, QStringLiteral("monitor"));
        if (!v.contains(QStringLiteral("late"))) bench::Broken(QStringLiteral("monitor run printed nothing"));
        first.push_back(v[QStringLiteral("first")]);
        late.push_back(v[QStringLiteral("late")]);
        painted.push_back(v[QStringLiteral("latepainted")] / 1000.0);
        ratio.push_back(v[QStringLiteral("late")] / v[QStringLiteral("first")]);
        memory.push_back(v[QStringLiteral("memory")]);
    }
    const auto f = bench::SpreadOf(first), l = bench::SpreadOf(late), p = bench::SpreadOf(painted),
               q = bench::SpreadOf(ratio), m = bench::SpreadOf(memory);
    const QString far =
        QString::number(n.far + 1) + QStringLiteral(" to ") + QString::number(n.far + n.block);
    bench::Row(QStringLiteral("Monitor append, entries 1 to %1").arg(n.block),
               bench::Show(f, 1, QStringLiteral("µs"), runs), QStringLiteral("under 50 µs"), f.median < 50);
    bench::Row(QStringLiteral("Monitor append, entries %1").arg(far),
               bench::Show(l, 1, QStringLiteral("µs"), runs), QStringLiteral("under 50 µs"), l.median < 50);
    bench::Row(QStringLiteral("Monitor append with the repaint it causes, entries %1").arg(far),
               bench::Show(p, 3, QStringLiteral("ms"), runs), QStringLiteral("under 1 ms an entry"),
               p.median < 1);
    bench::Row(QStringLiteral("Monitor append, late / early"), bench::Show(q, 2, QStringLiteral("×"), runs),
               QStringLiteral("at most 1.5 ×"), q.median <= 1.5);
    bench::Row(QStringLiteral("Monitor memory, %1 entries").arg(n.far),
               bench::Show(m, 1, QStringLiteral("MB"), runs), QStringLiteral("under 40 MB"), m.median < 40);
    return 0;
}
