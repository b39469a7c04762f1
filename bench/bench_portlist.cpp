// The port list at load: GetComPortList over the production serial layer with a port map of three
// entries, so that 97 of the 100 numbers name no device. The load makes the first call of the
// process (which also builds the port map), so every run is a fresh process.
#include "bench/benchutil.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/siolib.h"

#include <QCoreApplication>
#include <QProcess>
#include <array>

namespace {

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

    std::array<bench::SilentPty, 3> ports;
    const QString map = ports[0].path + QLatin1Char(',') + ports[1].path + QLatin1Char(',') + ports[2].path;
    const int runs = bench::Quick(argc, argv) ? 2 : 15;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TK86_PORTS"), map);
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--child")});
        if (!child.waitForFinished(30000) || child.exitCode() != 0)
            bench::Broken(QString::fromLocal8Bit(child.readAllStandardError()));
        ms.push_back(child.readAllStandardOutput().trimmed().toDouble());
    }
    const auto s = bench::SpreadOf(ms);
    bench::Row(QStringLiteral("Port list at load (3 ports mapped)"),
               bench::Show(s, 2, QStringLiteral("ms"), ms.size()), QStringLiteral("under 20 ms"),
               s.median < 20);
    return 0;
}
