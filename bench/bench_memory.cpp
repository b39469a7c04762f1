// SPDX-License-Identifier: GPL-3.0-or-later
// Memory of the whole program as a user starts it, next to CuteCom started the same way, on the X
// server the bench runs on: tk86 with its splash, its port (a tk86-sim terminal, named in
// TK86_PORTS) opened and one temperature read through the program's TK86_SELFTEST_READ=stay hook;
// CuteCom on the same terminal with its Open button pressed (bench/peerclick.cpp). Both are measured
// from /proc at the same time after their start: the peak resident set, the proportional share and
// the private pages. Each as it starts by default (the toolkit then loads OpenGL where it wants it),
// and again with the toolkit's OpenGL off (QT_XCB_GL_INTEGRATION=none) for both.
#include "bench/benchutil.h"
#include "sim/simfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <optional>
#include <utility>

namespace {

constexpr int Rate = 9600;
constexpr int BaudIndex = 5; // 9600 in the window's rate list

struct Sample {
    bench::Memory memory;
    QString note; // why the sample is missing, else empty
};

bool GlOff = false; // the round being measured: OpenGL off for every program

QProcessEnvironment EnvironmentIn(const QTemporaryDir& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    if (GlOff) env.insert(QStringLiteral("QT_XCB_GL_INTEGRATION"), QStringLiteral("none"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("HOME"), home.path());
    if (!env.contains(QStringLiteral("QT_QPA_PLATFORM")))
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    return env;
}

bool HoldsDevice(qint64 pid, const QString& device) {
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device) return true;
    return false;
}

// Runs the started program until atMs after its start (or ready() fails to hold by then), measures
// it if it holds the device (when one is named), and stops it.
Sample MeasureAt(QProcess& proc, double startedAt, int atMs, const QString& device,
                 const std::function<bool()>& ready) {
    Sample s;
    bench::RunEventsFor(static_cast<int>(startedAt + atMs - bench::NowMs()),
                        [&] { return proc.state() == QProcess::NotRunning; });
    if (proc.state() != QProcess::Running)
        s.note = QStringLiteral("ended early: ") + QString::fromLocal8Bit(proc.readAllStandardError());
    else if (!ready())
        s.note = QStringLiteral("not ready in time");
    else if (!device.isEmpty() && !HoldsDevice(proc.processId(), device))
        s.note = QStringLiteral("port not open");
    else
        s.memory = bench::MemoryOf(static_cast<pid_t>(proc.processId()));
    proc.terminate();
    if (!proc.waitForFinished(3000)) {
        proc.kill();
        proc.waitForFinished(3000);
    }
    return s;
}

// Starts program in env: the time it started, or nothing when it did not start.
std::optional<double> Launch(QProcess& proc, const QProcessEnvironment& env, const QString& program,
                             const QStringList& args = {}) {
    proc.setProcessEnvironment(env);
    const double started = bench::NowMs();
    proc.start(program, args);
    if (!proc.waitForStarted(5000)) return std::nullopt;
    return started;
}

Sample Tk86(const QString& device, int atMs) {
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("cfg/tk86"));
    QFile ini(home.filePath(QStringLiteral("cfg/tk86/tk86.ini")));
    if (!ini.open(QIODevice::WriteOnly)) return {{}, QStringLiteral("cannot write tk86's settings")};
    ini.write(QStringLiteral("[Config]\nComPort=0\nBaudrate=%1\n").arg(BaudIndex).toUtf8());
    ini.close();
    QProcessEnvironment env = EnvironmentIn(home);
    env.insert(QStringLiteral("TK86_PORTS"), device);
    env.insert(QStringLiteral("TK86_SELFTEST_READ"), QStringLiteral("stay"));
    QProcess proc;
    const auto started = Launch(proc, env, bench::ToolPath(QStringLiteral("tk86")));
    if (!started) return {{}, QStringLiteral("tk86 did not start")};
    QByteArray out;
    return MeasureAt(proc, *started, atMs, device, [&] {
        out += proc.readAllStandardOutput();
        return out.contains('\n'); // the reading
    });
}

// CuteCom with a session that names the device, its Open button pressed once its window is up
// (CuteCom has no setting that opens the device at start). The session asks for hardware flow
// control: with any other CuteCom sets DTR and RTS on opening, which a pseudo-terminal refuses, and
// CuteCom then closes the device again. A pseudo-terminal has no flow control lines, so the setting
// changes nothing on the line.
Sample CuteCom(const QString& device, int atMs) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
    if (program.isEmpty()) return {{}, QStringLiteral("cutecom not installed (scripts/setup installs it)")};
    const QString clicker = QCoreApplication::applicationDirPath() + QStringLiteral("/libtk86_peerclick.so");
    if (!QFileInfo::exists(clicker)) return {{}, QStringLiteral("libtk86_peerclick.so not built")};
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("cfg/CuteCom"));
    QFile conf(home.filePath(QStringLiteral("cfg/CuteCom/CuteCom5.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return {{}, QStringLiteral("cannot write CuteCom's settings")};
    conf.write(QStringLiteral("[sessions]\n1\\BaudRate=%1\n1\\DataBits=8\n1\\Device=%2\n1\\FlowControl=1\n"
                              "1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\nsize=1\n")
                   .arg(Rate)
                   .arg(device)
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = EnvironmentIn(home);
    env.insert(QStringLiteral("LD_PRELOAD"), clicker);
    env.insert(QStringLiteral("TK86_PEER_CLICK"), QStringLiteral("m_bt_open"));
    QProcess proc;
    const auto started = Launch(proc, env, program, {QStringLiteral("--session"), QStringLiteral("Default")});
    if (!started) return {{}, QStringLiteral("cutecom did not start")};
    return MeasureAt(proc, *started, atMs, device, [] { return true; });
}

// An empty window of tk86's size on Qt 6 or Qt 5 (bench/barewindow.cpp), started the same way.
Sample BareWindow(const QString& program, int atMs) {
    QTemporaryDir home;
    QProcess proc;
    const auto started = Launch(proc, EnvironmentIn(home),
                                QCoreApplication::applicationDirPath() + QLatin1Char('/') + program);
    if (!started) return {{}, program + QStringLiteral(" did not start")};
    return MeasureAt(proc, *started, atMs, QString(), [] { return true; });
}

struct Figures {
    std::vector<double> peak, pss, priv;
    void Add(const bench::Memory& m) {
        peak.push_back(m.peakKb / 1024.0);
        pss.push_back(m.pssKb / 1024.0);
        priv.push_back(m.privateKb / 1024.0);
    }
    QString Text() const {
        return bench::Show(bench::SpreadOf(peak), 1, QStringLiteral("MB"), peak.size()) +
               QStringLiteral(", Pss %1 MB, private %2 MB")
                   .arg(bench::Num(bench::SpreadOf(pss).median, 1),
                        bench::Num(bench::SpreadOf(priv).median, 1));
    }
};

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    tk86::SimProcess sim;
    if (!sim.Start({QStringLiteral("--baud"), QString::number(Rate)}))
        bench::Broken(QStringLiteral("tk86-sim did not start (") + tk86::SimProcess::ProgramPath() +
                      QLatin1Char(')'));

    // The splash shows the main window at 1.5 s and closes at 2 s; the reading follows. Both
    // programs are measured well after that, with their windows settled and the port open.
    const int runs = quick ? 1 : 5, atMs = quick ? 3500 : 4500;
    // The empty windows are measured once they are up and painted.
    const int bareAtMs = quick ? 1500 : 2500;
    for (const bool glOff : {false, true}) {
        GlOff = glOff;
        Figures ours, peer, qt6, qt5;
        QStringList notes;
        int lower = 0;
        for (int r = 0; r < runs; ++r) {
            const Sample mine = Tk86(sim.DevicePath(), atMs);
            if (!mine.note.isEmpty()) bench::Broken(QStringLiteral("tk86 not measured: ") + mine.note);
            ours.Add(mine.memory);
            for (auto [figures, program] :
                 {std::pair{&qt6, "bench_barewindow_qt6"}, {&qt5, "bench_barewindow_qt5"}}) {
                const Sample bare = BareWindow(QString::fromLatin1(program), bareAtMs);
                if (!bare.note.isEmpty())
                    bench::Broken(QString::fromLatin1(program) + QStringLiteral(": ") + bare.note);
                figures->Add(bare.memory);
            }
            const Sample theirs = CuteCom(sim.DevicePath(), atMs);
            if (!theirs.note.isEmpty()) {
                notes << theirs.note;
                continue;
            }
            peer.Add(theirs.memory);
            if (mine.memory.peakKb <= theirs.memory.peakKb) ++lower;
        }
        const QString how =
            glOff ? QStringLiteral(", OpenGL off for both") : QStringLiteral(", as started by default");
        const QString figure =
            QStringLiteral("Memory: tk86 as started (splash, port open, one read), peak resident") + how;
        if (peer.peak.size() != ours.peak.size()) {
            notes.removeDuplicates();
            bench::Row(figure,
                       ours.Text() + QStringLiteral("; CuteCom not measured: ") +
                           notes.join(QStringLiteral("; ")),
                       QStringLiteral("at most CuteCom's"), QStringLiteral("not measured"));
            continue;
        }
        const double mine = bench::SpreadOf(ours.peak).median, theirs = bench::SpreadOf(peer.peak).median;
        bench::Row(figure,
                   QStringLiteral("%1; CuteCom %2; ours lower in %3 of %4 runs (%5 × CuteCom's)")
                       .arg(ours.Text(), peer.Text())
                       .arg(lower)
                       .arg(runs)
                       .arg(bench::Num(mine / theirs, 2)),
                   QStringLiteral("peak median at most CuteCom's"), mine <= theirs);
        // CuteCom runs on Qt 5, tk86 on Qt 6, whose libraries alone cost more for the same empty
        // window: each program is also set beside its own toolkit's floor, and what it adds above it
        // compared.
        const double floor6 = bench::SpreadOf(qt6.peak).median, floor5 = bench::SpreadOf(qt5.peak).median;
        bench::Row(QStringLiteral("Memory above the toolkit: peak resident over an empty window of tk86's "
                                  "size on the same Qt") +
                       how,
                   QStringLiteral("tk86 %1 MB over Qt 6's %2 MB; CuteCom %3 MB over Qt 5's %4 MB (empty "
                                  "windows: Qt 6 %5, Qt 5 %6)")
                       .arg(bench::Num(mine - floor6, 1), bench::Num(floor6, 1),
                            bench::Num(theirs - floor5, 1), bench::Num(floor5, 1), qt6.Text(), qt5.Text()),
                   QStringLiteral("tk86's part at most CuteCom's"), mine - floor6 <= theirs - floor5);
    }
    return 0;
}
