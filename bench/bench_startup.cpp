// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up of the program tk86 as a whole process: from the start of the process to the splash
// shown and to the main window shown (painted), as a user waits for them, and the main window's
// load inside the splash's 15th tick. The program prints its marks when TK86_TRACE_STARTUP is set.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace {

constexpr int SplashTicksMs = 1500; // the splash shows the main window at its 15th 100 ms tick

struct Marks {
    double spawn = 0;
    QMap<QString, double> at;
};

Marks RunOnce(const QString& program, const QProcessEnvironment& env) {
    QProcess proc;
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::SeparateChannels);
    Marks m;
    QByteArray err;
    QObject::connect(&proc, &QProcess::readyReadStandardError, [&] {
        err += proc.readAllStandardError();
        for (const QByteArray& line : err.split('\n')) {
            const auto parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "tk86-startup")
                m.at[QString::fromLatin1(parts[1])] = parts[2].toDouble();
        }
    });
    m.spawn = bench::NowMs();
    proc.start(program, {});
    if (!proc.waitForStarted(5000)) bench::Broken(QStringLiteral("cannot start ") + program);
    const bool loaded = bench::RunEventsFor(10000, [&] {
        return m.at.contains(QStringLiteral("main-shown")) || proc.state() == QProcess::NotRunning;
    });
    proc.terminate();
    if (!proc.waitForFinished(3000)) {
        proc.kill();
        proc.waitForFinished(3000);
    }
    if (!loaded || !m.at.contains(QStringLiteral("splash-shown")) ||
        !m.at.contains(QStringLiteral("load-end")) || !m.at.contains(QStringLiteral("main-shown")))
        bench::Broken(QStringLiteral("tk86 printed no start-up marks: ") + QString::fromLocal8Bit(err));
    return m;
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::Quick(argc, argv);
    bench::SilentPty port; // a port to list, so that the load shows no "no port" box
    QCoreApplication app(argc, argv);
    QTemporaryDir settings;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("TK86_TRACE_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("TK86_PORTS"), port.path);
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), settings.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));

    const QString program = bench::ToolPath(QStringLiteral("tk86"));
    const int runs = quick ? 1 : 10;
    RunOnce(program, env); // warm-up: the disk cache, the font cache
    std::vector<double> shown, main, load;
    for (int r = 0; r < runs; ++r) {
        const Marks m = RunOnce(program, env);
        shown.push_back(m.at[QStringLiteral("splash-shown")] - m.spawn);
        main.push_back(m.at[QStringLiteral("main-shown")] - m.spawn);
        load.push_back(m.at[QStringLiteral("load-end")] - m.at[QStringLiteral("load-begin")]);
    }
    const auto s = bench::SpreadOf(shown), w = bench::SpreadOf(main), l = bench::SpreadOf(load);
    bench::Row(QStringLiteral("Start-up: process start to splash shown"),
               bench::Show(s, 1, QStringLiteral("ms"), runs), QStringLiteral("under 300 ms"), s.median < 300);
    // The splash counts 15 ticks of 100 ms before it shows the main window; what the program adds
    // to that (the time to the splash, the load and the first paint) stays under 200 ms.
    bench::Row(QStringLiteral("Start-up: process start to main window shown"),
               bench::Show(w, 1, QStringLiteral("ms"), runs),
               QStringLiteral("under %1 ms (the splash's 1500 ms and 200 ms)").arg(SplashTicksMs + 200),
               w.median < SplashTicksMs + 200);
    bench::Row(QStringLiteral("Start-up: main window load (15th tick)"),
               bench::Show(l, 1, QStringLiteral("ms"), runs), QStringLiteral("under 100 ms"), l.median < 100);
    return 0;
}
