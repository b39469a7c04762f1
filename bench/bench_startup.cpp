// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up as a user waits for it, on the X server the bench runs on: from the start of the process
// to its main window mapped, as the window manager lists it (_NET_CLIENT_LIST, viewable), for tk86,
// for CuteCom and for an empty Qt 6 window of tk86's size (bench/barewindow.cpp), each as it starts
// by default and again with the toolkit's OpenGL off (QT_XCB_GL_INTEGRATION=none). tk86's own marks
// (TK86_TRACE_STARTUP) give the splash shown and the main window's load inside the splash's 15th
// tick.
#include "bench/benchutil.h"
#include "bench/x11watch.h"

#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr int SplashTicksMs = 1500; // the splash shows the main window at its 15th 100 ms tick

struct Run {
    double mapped = -1; // ms from the start of the process, -1 when never
    QMap<QString, double> marks;
};

Run RunOnce(bench::WindowWatch& watch, const QString& program, const QStringList& args,
            const QProcessEnvironment& env, const QString& title) {
    QProcess proc;
    proc.setProcessEnvironment(env);
    Run run;
    QByteArray err;
    QObject::connect(&proc, &QProcess::readyReadStandardError, [&] {
        err += proc.readAllStandardError();
        for (const QByteArray& line : err.split('\n')) {
            const auto parts = line.trimmed().split(' ');
            if (parts.size() == 3 && parts[0] == "tk86-startup")
                run.marks[QString::fromLatin1(parts[1])] = parts[2].toDouble();
        }
    });
    const double spawn = bench::NowMs();
    proc.start(program, args);
    if (!proc.waitForStarted(5000)) bench::Broken(QStringLiteral("cannot start ") + program);
    const auto pid = static_cast<pid_t>(proc.processId());
    bench::RunEventsFor(10000, [&] {
        if (run.mapped < 0 && watch.Mapped(pid, title)) run.mapped = bench::NowMs() - spawn;
        return run.mapped >= 0 || proc.state() == QProcess::NotRunning;
    });
    // The program's marks come on its standard error; give the last a moment.
    bench::RunEventsFor(200);
    proc.terminate();
    if (!proc.waitForFinished(3000)) {
        proc.kill();
        proc.waitForFinished(3000);
    }
    if (run.mapped < 0)
        bench::Broken(program + QStringLiteral(": no window mapped: ") + QString::fromLocal8Bit(err));
    for (auto it = run.marks.begin(); it != run.marks.end(); ++it)
        *it -= spawn;
    return run;
}

struct Program {
    QString name, path, title;
    QStringList args;
};

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::Quick(argc, argv);
    bench::SilentPty port; // a port to list, so that the load shows no "no port" box
    QCoreApplication app(argc, argv);
    bench::WindowWatch watch;
    if (!watch.Valid()) {
        bench::Row(QStringLiteral("Start-up: process start to main window mapped"),
                   QStringLiteral("no X server with a window manager (scripts/bench starts one)"),
                   QStringLiteral("under %1 ms").arg(SplashTicksMs + 200), QStringLiteral("not measured"));
        return 0;
    }
    QTemporaryDir home;
    QProcessEnvironment base = QProcessEnvironment::systemEnvironment();
    base.insert(QStringLiteral("HOME"), home.path());
    base.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("cfg")));
    base.insert(QStringLiteral("TK86_TRACE_STARTUP"), QStringLiteral("1"));
    base.insert(QStringLiteral("TK86_PORTS"), port.path);

    std::vector<Program> programs{
        {QStringLiteral("tk86"), bench::ToolPath(QStringLiteral("tk86")), QStringLiteral("TK86"), {}},
        {QStringLiteral("empty Qt 6 window"),
         QCoreApplication::applicationDirPath() + QStringLiteral("/bench_barewindow_qt6"),
         QString(),
         {}}};
    const QString cutecom = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
    if (!cutecom.isEmpty())
        programs.push_back({QStringLiteral("CuteCom"), cutecom, QStringLiteral("CuteCom"), {}});

    const int runs = quick ? 1 : 10;
    for (const bool glOff : {false, true}) {
        QProcessEnvironment env = base;
        if (glOff) env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
        for (const Program& p : programs) // warm-up: the disk cache, the font cache
            RunOnce(watch, p.path, p.args, env, p.title);
        std::vector<std::vector<double>> mapped(programs.size());
        std::vector<double> splash, load;
        // Program by program in turn, so that the machine's noise falls on all alike.
        for (int r = 0; r < runs; ++r)
            for (std::size_t i = 0; i < programs.size(); ++i) {
                const Run run = RunOnce(watch, programs[i].path, programs[i].args, env, programs[i].title);
                mapped[i].push_back(run.mapped);
                if (i != 0) continue;
                if (!run.marks.contains(QStringLiteral("splash-shown")) ||
                    !run.marks.contains(QStringLiteral("load-end")))
                    bench::Broken(QStringLiteral("tk86 printed no start-up marks"));
                splash.push_back(run.marks[QStringLiteral("splash-shown")]);
                load.push_back(run.marks[QStringLiteral("load-end")] -
                               run.marks[QStringLiteral("load-begin")]);
            }
        const QString how =
            glOff ? QStringLiteral(", OpenGL off") : QStringLiteral(", as started by default");
        const auto ours = bench::SpreadOf(mapped[0]);
        QStringList peers;
        for (std::size_t i = 1; i < programs.size(); ++i)
            peers << programs[i].name + QLatin1Char(' ') +
                         bench::Show(bench::SpreadOf(mapped[i]), 1, QStringLiteral("ms"), mapped[i].size());
        if (programs.size() < 3) peers << QStringLiteral("CuteCom not installed (scripts/setup installs it)");
        // The splash counts 15 ticks of 100 ms before it shows the main window; what the program
        // adds to that (the time to the splash, the load and the first paint) stays under 200 ms.
        bench::Row(QStringLiteral("Start-up: process start to main window mapped (as IceWM lists it)") + how,
                   QStringLiteral("tk86 %1 (%2 ms beyond the splash's ticks); %3")
                       .arg(bench::Show(ours, 1, QStringLiteral("ms"), runs),
                            bench::Num(ours.median - SplashTicksMs, 1), peers.join(QStringLiteral("; "))),
                   QStringLiteral("under %1 ms (the splash's 1500 ms and 200 ms)").arg(SplashTicksMs + 200),
                   ours.median < SplashTicksMs + 200);
        if (glOff) continue;
        const auto s = bench::SpreadOf(splash), l = bench::SpreadOf(load);
        bench::Row(QStringLiteral("Start-up: process start to splash shown (tk86's mark)"),
                   bench::Show(s, 1, QStringLiteral("ms"), runs) +
                       QStringLiteral("; an empty Qt 6 window is mapped at %1 ms")
                           .arg(bench::Num(bench::SpreadOf(mapped[1]).median, 1)),
                   QStringLiteral("under 300 ms"), s.median < 300);
        bench::Row(QStringLiteral("Start-up: main window load (15th tick)"),
                   bench::Show(l, 1, QStringLiteral("ms"), runs), QStringLiteral("under 100 ms"),
                   l.median < 100);
    }
    return 0;
}
