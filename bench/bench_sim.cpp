// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-sim answering reads from mbpoll, an independent Modbus master, at 115200 bit/s: the total
// time of the reads against their time on the line, and the simulator's CPU meanwhile.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>

namespace {

constexpr int Rate = 115200;
constexpr int RequestBytes = 8; // read of one register
// A Modbus RTU reply to a read of one register holds the station address, the function code, a
// byte count, two data bytes and a two-byte CRC: 1 + 1 + 1 + 2 + 2 = 7.
constexpr int ReplyBytes = 7;
// A start bit, eight data bits and a stop bit, with no parity, as the mbpoll arguments below ask.
constexpr double BitsPerCharacter = 10;

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty())
        bench::Broken(QStringLiteral("mbpoll is not installed (scripts/setup installs it)"));

    // Run the simulator directly, so that its own CPU time can be read.
    QProcess sim;
    sim.setProcessChannelMode(QProcess::SeparateChannels);
    sim.start(bench::ToolPath(QStringLiteral("tk86-sim")), {QStringLiteral("--baud"), QString::number(Rate)});
    if (!sim.waitForStarted(5000)) bench::Broken(QStringLiteral("tk86-sim did not start"));
    QString device;
    // The wait runs the event loop so that QProcess can take in the simulator's output. It ends at
    // the first complete line, so a path that has only partly arrived is never used.
    bench::RunEventsFor(5000, [&] {
        if (sim.canReadLine()) device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        return !device.isEmpty();
    });
    if (device.isEmpty()) bench::Broken(QStringLiteral("tk86-sim printed no device"));
    const auto simPid = static_cast<pid_t>(sim.processId());

    const int reads = quick ? 20 : 1000;
    const int runs = quick ? 1 : 5;
    // One mbpoll run polls the same station once per entry of its address list.
    QStringList stations;
    for (int i = 0; i < reads; ++i)
        stations << QStringLiteral("1");
    const QStringList args{QStringLiteral("-m"),
                           QStringLiteral("rtu"),
                           QStringLiteral("-a"),
                           stations.join(QLatin1Char(',')),
                           QStringLiteral("-b"),
                           QString::number(Rate),
                           QStringLiteral("-P"),
                           QStringLiteral("none"),
                           QStringLiteral("-0"),
                           QStringLiteral("-r"),
                           QStringLiteral("40"),
                           QStringLiteral("-c"),
                           QStringLiteral("1"),
                           QStringLiteral("-1"),
                           device};
    // With 1000 reads this is 1000 * 15 * 10 * 1000 / 115200, about 1302 ms; a quick run of 20
    // reads gives about 26 ms. It counts characters only, without the gaps between frames, so the
    // ratio below stays above 1 even for a prompt simulator.
    const double lineMs = reads * (RequestBytes + ReplyBytes) * BitsPerCharacter * 1000.0 / Rate;
    std::vector<double> ratio, cpu;
    for (int r = 0; r <= runs; ++r) { // the first run warms up
        QProcess poll;
        // The simulator's CPU counter grows over its whole life, so it is read before and after
        // each poll and the difference is charged to that poll.
        const double simCpu = bench::CpuSecondsOf(simPid);
        const double start = bench::NowMs();
        poll.start(mbpoll, args);
        if (!poll.waitForFinished(120000) || poll.exitCode() != 0)
            bench::Broken(QStringLiteral("mbpoll failed: ") +
                          QString::fromLocal8Bit(poll.readAllStandardError()));
        // The wall time also holds mbpoll's own start and exit, which is why one process makes all
        // the reads of a run: their cost is spread over the whole list.
        const double wall = bench::NowMs() - start;
        const double used = bench::CpuSecondsOf(simPid) - simCpu;
        const int answered = static_cast<int>(poll.readAllStandardOutput().count("[40]:"));
        // The line time assumes that every read was answered in full, so a run with a different
        // number of answers can't be compared with it.
        if (answered != reads)
            bench::Broken(QStringLiteral("mbpoll got %1 answers of %2").arg(answered).arg(reads));
        // The warm-up is dropped only here, after the checks, so a failure in it still ends the
        // benchmark.
        if (r == 0) continue;
        ratio.push_back(wall / lineMs);
        // Seconds become milliseconds, then a percentage of the wall time: 0.05 s used in 2000 ms
        // gives 0.05 * 1000 * 100 / 2000 = 2.5.
        cpu.push_back(used * 1000.0 * 100.0 / wall);
    }
    sim.terminate();
    if (!sim.waitForFinished(3000)) sim.kill();
    const auto q = bench::SpreadOf(ratio), c = bench::SpreadOf(cpu);
    bench::Row(QStringLiteral("Simulator: %1 mbpoll reads at 115200, time / line time").arg(reads),
               bench::Show(q, 2, QStringLiteral("×"), runs) +
                   QStringLiteral(" of %1 ms").arg(bench::Num(lineMs, 0)),
               QStringLiteral("within 2 ×"), q.median <= 2);
    bench::Row(QStringLiteral("Simulator: CPU while answering"),
               bench::Show(c, 1, QStringLiteral("% of a core"), runs), QStringLiteral("under 10 %"),
               c.median < 10);
    return 0;
}
