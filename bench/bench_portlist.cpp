// SPDX-License-Identifier: GPL-3.0-or-later
// The port list at load as a user gets it: GetComPortList over the production serial layer with no
// TK86_PORTS, so that the ports are the serial devices the system reports and each is opened (and
// closed again) to see that it can be; side by side with the bare enumeration of those devices
// (QSerialPortInfo::availablePorts alone) on the same machine. The opens write nothing to the line:
// they set the line up and flush its queues, as the program does at every load. The load makes the
// first call of the process (which also builds the port map), so every run of either is a fresh
// process. A quick run (a test) never opens the machine's own devices: it lists three
// pseudo-terminals through TK86_PORTS instead.
#include "bench/benchutil.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/siolib.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSerialPortInfo>
#include <array>

namespace {

int Enumeration() {
    const double start = bench::NowMs();
    const qsizetype found = QSerialPortInfo::availablePorts().size();
    const double ms = bench::NowMs() - start;
    std::printf("%f %lld\n", ms, static_cast<long long>(found));
    return 0;
}

int Load() {
    tk86::cComm comm(tk86::SystemSerialLib());
    comm.InitObject(tk86::CreateTimer(QCoreApplication::instance()));
    std::vector<std::int32_t> list;
    const double start = bench::NowMs();
    const std::int32_t found = comm.GetComPortList(list);
    const double ms = bench::NowMs() - start;
    std::printf("%f %d\n", ms, found);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--load") return Load();
    if (argc > 1 && std::string(argv[1]) == "--enumerate") return Enumeration();

    const bool quick = bench::Quick(argc, argv);
    std::array<bench::SilentPty, 3> ports;
    const QString map = ports[0].path + QLatin1Char(',') + ports[1].path + QLatin1Char(',') + ports[2].path;
    const int runs = quick ? 2 : 15;
    struct Result {
        double ms = 0;
        int count = 0;
    };
    const auto timeRun = [&](const QString& mode) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("TK86_PORTS"));
        if (quick) env.insert(QStringLiteral("TK86_PORTS"), map);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            bench::Broken(QString::fromLocal8Bit(child.readAllStandardError()));
        const auto parts = child.readAllStandardOutput().trimmed().split(' ');
        return Result{parts.value(0).toDouble(), parts.value(1).toInt()};
    };
    // Run by run in turn, so that the machine's noise falls on both alike.
    std::vector<double> load, bare;
    int opened = 0, listed = 0;
    for (int r = 0; r < runs; ++r) {
        const Result l = timeRun(QStringLiteral("--load")), b = timeRun(QStringLiteral("--enumerate"));
        load.push_back(l.ms);
        bare.push_back(b.ms);
        opened = l.count;
        listed = b.count;
    }
    const auto s = bench::SpreadOf(load), b = bench::SpreadOf(bare);
    const QString what =
        quick ? QStringLiteral("3 pseudo-terminals in TK86_PORTS (quick run)")
              : QStringLiteral("the system's %1 serial devices, %2 of them opened").arg(listed).arg(opened);
    bench::Row(
        QStringLiteral("Port list at load, as a user gets it (%1), next to the bare enumeration").arg(what),
        bench::Show(s, 2, QStringLiteral("ms"), load.size()) + QStringLiteral("; enumeration ") +
            bench::Show(b, 2, QStringLiteral("ms"), bare.size()) +
            QStringLiteral("; the opens and the port numbers tried add %1 ms")
                .arg(bench::Num(s.median - b.median, 2)),
        QStringLiteral("under 50 ms (half the main window's 100 ms load)"), s.median < 50);
    return 0;
}
