// SPDX-License-Identifier: GPL-3.0-or-later
// The port list at load: GetComPortList over the production serial layer with a port map of three
// entries, so that 97 of the 100 numbers name no device, side by side with the bare enumeration of
// the system's serial devices (QSerialPortInfo) on the same machine. The load makes the first call
// of the process (which also builds the port map), so every run of either is a fresh process.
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

int Child() {
    tk86::cComm comm(tk86::SystemSerialLib());
    comm.InitObject(tk86::CreateTimer(QCoreApplication::instance()));
    std::vector<std::int32_t> list;
    const double start = bench::NowMs();
    const std::int32_t found = comm.GetComPortList(list);
    const double ms = bench::NowMs() - start;
    if (found != 3) bench::Broken(QStringLiteral("GetComPortList found %1 ports, not 3").arg(found));
    std::printf("%f\n", ms);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    QCoreApplication app(argc, argv);
    if (argc > 1 && std::string(argv[1]) == "--child") return Child();
    if (argc > 1 && std::string(argv[1]) == "--enumerate") return Enumeration();

    std::array<bench::SilentPty, 3> ports;
    const QString map = ports[0].path + QLatin1Char(',') + ports[1].path + QLatin1Char(',') + ports[2].path;
    const int runs = bench::Quick(argc, argv) ? 2 : 15;
    const auto timeRun = [&](const QString& mode) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TK86_PORTS"), map);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {mode});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            bench::Broken(QString::fromLocal8Bit(child.readAllStandardError()));
        return child.readAllStandardOutput().trimmed().split(' ').value(0).toDouble();
    };
    // Run by run in turn, so that the machine's noise falls on both alike.
    std::vector<double> list, bare;
    for (int r = 0; r < runs; ++r) {
        list.push_back(timeRun(QStringLiteral("--child")));
        bare.push_back(timeRun(QStringLiteral("--enumerate")));
    }
    const auto s = bench::SpreadOf(list), b = bench::SpreadOf(bare);
    bench::Row(QStringLiteral("Port list at load (3 ports mapped), next to the bare enumeration"),
               bench::Show(s, 2, QStringLiteral("ms"), list.size()) + QStringLiteral("; enumeration ") +
                   bench::Show(b, 2, QStringLiteral("ms"), bare.size()),
               QStringLiteral("at most the bare enumeration's"), s.median <= b.median);
    return 0;
}
