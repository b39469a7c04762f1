// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli against tk86-sim: a read of the four temperatures at 9600 bit/s, whole process, beside
// mbpoll reading the same four registers and the least libmodbus program that does (cli_floor.c,
// also with Qt Core's libraries loaded), runs taken in turn, the ratios pair by pair; a read of 1, 4
// and 16 stations of a simulated line against the line and reply time each station takes; and a scan
// of one port at all eleven rates and addresses 1 to 247 against the sum of its reply timeouts.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int Rate = 9600;

struct Timed {
    double wallMs = -1; // -1: the run failed
    double cpuMs = 0;   // user and system time of the process, from the kernel's accounting
};

// Starts one program with its output thrown away and waits for it: its wall and CPU time.
Timed TimedRun(const QString& program, const QStringList& args) {
    std::vector<QByteArray> store{program.toLocal8Bit()};
    for (const QString& a : args)
        store.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    for (QByteArray& s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    const double start = bench::NowMs();
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return {};
    int status = 0;
    rusage use{};
    if (wait4(pid, &status, 0, &use) != pid) return {};
    const double wall = bench::NowMs() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return {wall, ms(use.ru_utime) + ms(use.ru_stime)};
}

struct Sim {
    QProcess proc;
    QString device;
    explicit Sim(const QStringList& args) {
        proc.start(bench::ToolPath(QStringLiteral("tk86-sim")), args);
        if (!proc.waitForStarted(5000)) bench::Broken(QStringLiteral("tk86-sim did not start"));
        bench::RunEventsFor(5000, [&] {
            if (proc.canReadLine()) device = QString::fromLocal8Bit(proc.readLine()).trimmed();
            return !device.isEmpty();
        });
        if (device.isEmpty()) bench::Broken(QStringLiteral("tk86-sim printed no device"));
    }
    ~Sim() {
        proc.terminate();
        if (!proc.waitForFinished(3000)) proc.kill();
    }
};

// The silence after a reply's last byte by which tk86-cli knows the reply is whole (3.5 characters
// of 10 bits, and 3 ms for the scheduler), as the master waits it; libmodbus counts the bytes instead.
double EndOfReplyWaitMs(int rate) {
    return 3.5 * 10 * 1000.0 / rate + 3.0;
}

QString BenchProgram(const QString& name) {
    return QCoreApplication::applicationDirPath() + QLatin1Char('/') + name;
}

void ReadAgainstPeers(bool quick) {
    const QString mbpoll = QStandardPaths::findExecutable(QStringLiteral("mbpoll"));
    if (mbpoll.isEmpty())
        bench::Broken(QStringLiteral("mbpoll is not installed (scripts/setup installs it)"));
    const QString cli = bench::ToolPath(QStringLiteral("tk86-cli"));
    const QString floor = BenchProgram(QStringLiteral("bench_cli_floor"));
    const QString floorQt = BenchProgram(QStringLiteral("bench_cli_floor_qtcore"));
    Sim sim({QStringLiteral("--baud"), QString::number(Rate)});
    const QStringList ours{QStringLiteral("--port"), sim.device,
                           QStringLiteral("--baud"), QString::number(Rate),
                           QStringLiteral("read"),   QStringLiteral("temps")};
    // The same request: station 1, function 03, four registers from 0x0028, one poll.
    const QStringList theirs{QStringLiteral("-m"),
                             QStringLiteral("rtu"),
                             QStringLiteral("-b"),
                             QString::number(Rate),
                             QStringLiteral("-P"),
                             QStringLiteral("none"),
                             QStringLiteral("-a"),
                             QStringLiteral("1"),
                             QStringLiteral("-t"),
                             QStringLiteral("4"),
                             QStringLiteral("-0"),
                             QStringLiteral("-r"),
                             QStringLiteral("40"),
                             QStringLiteral("-c"),
                             QStringLiteral("4"),
                             QStringLiteral("-1"),
                             sim.device};
    const QStringList least{sim.device, QString::number(Rate)};
    // A warm-up of each, checked: each reads the four values.
    auto warm = [](const QString& program, const QStringList& args, const char* mark, const QString& what) {
        QProcess check;
        check.start(program, args);
        check.waitForFinished(10000);
        if (check.exitCode() != 0 || check.readAllStandardOutput().count(mark) != 4)
            bench::Broken(what + QStringLiteral(" failed: ") +
                          QString::fromLocal8Bit(check.readAllStandardError()));
    };
    warm(cli, ours, "CH", QStringLiteral("tk86-cli read temps"));
    warm(mbpoll, theirs, "]:", QStringLiteral("mbpoll"));
    warm(floor, least, "CH", QStringLiteral("the least libmodbus read"));
    warm(floorQt, least, "CH", QStringLiteral("the least libmodbus read with Qt Core loaded"));

    const int runs = quick ? 3 : 30;
    std::vector<double> a, b, f, ratio, rest, beyond, cpuA, cpuB, cpuF, cpuQ, cpuRatio, cpuFloor, cpuOwn;
    const double endWait = EndOfReplyWaitMs(Rate);
    for (int i = 0; i < runs; ++i) {
        const Timed x = TimedRun(cli, ours), y = TimedRun(mbpoll, theirs), z = TimedRun(floor, least),
                    q = TimedRun(floorQt, least);
        if (x.wallMs < 0 || y.wallMs < 0 || z.wallMs < 0 || q.wallMs < 0)
            bench::Broken(QStringLiteral("a timed read failed"));
        a.push_back(x.wallMs);
        b.push_back(y.wallMs);
        f.push_back(z.wallMs);
        ratio.push_back(x.wallMs / y.wallMs);
        beyond.push_back(x.wallMs - z.wallMs);
        // What tk86-cli's time beyond the least read's is neither its wait for the reply's end nor
        // its further CPU time: a wait of its own.
        rest.push_back(x.wallMs - z.wallMs - endWait - (x.cpuMs - z.cpuMs));
        cpuA.push_back(x.cpuMs);
        cpuB.push_back(y.cpuMs);
        cpuF.push_back(z.cpuMs);
        cpuQ.push_back(q.cpuMs);
        // The kernel counts in ticks as fine as it keeps; a run it counted as none is left out.
        if (x.cpuMs > 0 && y.cpuMs > 0) cpuRatio.push_back(x.cpuMs / y.cpuMs);
        if (x.cpuMs > 0 && z.cpuMs > 0) cpuFloor.push_back(x.cpuMs / z.cpuMs);
        if (x.cpuMs > 0 && q.cpuMs > 0) cpuOwn.push_back(x.cpuMs / q.cpuMs);
    }
    const auto r = bench::SpreadOf(ratio);
    bench::Row(QStringLiteral("CLI: tk86-cli read temps at 9600, whole process"),
               bench::Show(bench::SpreadOf(a), 1, QStringLiteral("ms"), a.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    bench::Row(QStringLiteral("CLI: mbpoll, the same four registers"),
               bench::Show(bench::SpreadOf(b), 1, QStringLiteral("ms"), b.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    bench::Row(QStringLiteral("CLI: the least libmodbus read of the same four registers (bench/cli_floor.c)"),
               bench::Show(bench::SpreadOf(f), 1, QStringLiteral("ms"), f.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    bench::Row(QStringLiteral("CLI: read temps, tk86-cli / mbpoll"),
               bench::Show(r, 2, QStringLiteral("×"), runs, QStringLiteral("pairs")),
               QStringLiteral("within 1.3 ×"), r.median <= 1.3);
    const auto restSpread = bench::SpreadOf(rest);
    bench::Row(QStringLiteral("CLI: read temps, tk86-cli's time beyond the least libmodbus read"),
               bench::Show(bench::SpreadOf(beyond), 1, QStringLiteral("ms"), runs, QStringLiteral("pairs")) +
                   QStringLiteral(": the silence after the reply that tk86-cli waits for %1 ms, its further "
                                  "CPU time %2 ms, the rest %3 ms (%4 to %5); %6 × the least read's time")
                       .arg(bench::Num(endWait, 1),
                            bench::Num(bench::SpreadOf(cpuA).median - bench::SpreadOf(cpuF).median, 1),
                            bench::Num(restSpread.median, 1), bench::Num(restSpread.min, 1),
                            bench::Num(restSpread.max, 1),
                            bench::Num(bench::SpreadOf(a).median / bench::SpreadOf(f).median, 2)),
               QStringLiteral("the rest under 2 ms"), restSpread.median < 2);
    // CPU time beside it: mostly the loading and binding of the libraries at start.
    bench::Row(QStringLiteral("CLI: tk86-cli read temps, CPU time (user + system)"),
               bench::Show(bench::SpreadOf(cpuA), 2, QStringLiteral("ms"), cpuA.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    bench::Row(QStringLiteral("CLI: mbpoll, CPU time (user + system)"),
               bench::Show(bench::SpreadOf(cpuB), 2, QStringLiteral("ms"), cpuB.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    bench::Row(QStringLiteral("CLI: the least libmodbus read, CPU time (user + system)"),
               bench::Show(bench::SpreadOf(cpuF), 2, QStringLiteral("ms"), cpuF.size()) +
                   QStringLiteral("; with Qt Core's libraries loaded (and not called) ") +
                   bench::Show(bench::SpreadOf(cpuQ), 2, QStringLiteral("ms"), cpuQ.size()),
               QStringLiteral("(reported)"), QStringLiteral("-"));
    if (!cpuRatio.empty())
        bench::Row(QStringLiteral("CLI: read temps CPU time, tk86-cli / mbpoll"),
                   bench::Show(bench::SpreadOf(cpuRatio), 2, QStringLiteral("×"), cpuRatio.size(),
                               QStringLiteral("pairs")),
                   QStringLiteral("(reported)"), QStringLiteral("-"));
    // Against the least read the toolkit's load dominates (an empty Qt Core program costs several
    // times a C one's start); the bound is on what tk86-cli does beyond the same read with Qt Core's
    // libraries loaded: its own code, its arguments, the lock files it takes as the window does.
    if (!cpuFloor.empty() && !cpuOwn.empty()) {
        const auto own = bench::SpreadOf(cpuOwn);
        bench::Row(QStringLiteral("CLI: read temps CPU time, tk86-cli / the least libmodbus read"),
                   bench::Show(bench::SpreadOf(cpuFloor), 2, QStringLiteral("×"), cpuFloor.size(),
                               QStringLiteral("pairs")) +
                       QStringLiteral("; / the least read with Qt Core loaded ") +
                       bench::Show(own, 2, QStringLiteral("×"), cpuOwn.size(), QStringLiteral("pairs")),
                   QStringLiteral("at most 1.25 × the least read with Qt Core loaded"), own.median <= 1.25);
    }
}

// One station's read of the four temperatures, from the line rate alone: the request (8 bytes) and
// its reply (5 + 2 × 4) at 10 bits a character (8N1), the module's quiet turnaround of a frame gap
// (3.5 characters) before its reply, and the frame gap after the reply's last byte by which a
// master knows that no byte follows, with 3 ms for the scheduler's wake-up.
double StationReadMs(int rate) {
    const double character = 10 * 1000.0 / rate;
    const double line = (8 + 13) * character;
    const double waits = 3.5 * character + 3.5 * character + 3.0;
    return line + waits;
}

void ReadStations(bool quick) {
    const QList<int> counts{1, 4, 16};
    Sim sim({QStringLiteral("--baud"), QString::number(Rate), QStringLiteral("--address"),
             QStringLiteral("1-%1").arg(counts.back())});
    const QString cli = bench::ToolPath(QStringLiteral("tk86-cli"));
    auto args = [&](int n) {
        return QStringList{
            QStringLiteral("--port"),    sim.device,
            QStringLiteral("--baud"),    QString::number(Rate),
            QStringLiteral("--address"), n == 1 ? QStringLiteral("1") : QStringLiteral("1-%1").arg(n),
            QStringLiteral("read"),      QStringLiteral("temps")};
    };
    // Checked first: every station of the longest list answers.
    QProcess check;
    check.start(cli, args(counts.back()));
    check.waitForFinished(20000);
    if (check.exitCode() != 0 || check.readAllStandardOutput().count("outcome ok") != counts.back())
        bench::Broken(QStringLiteral("tk86-cli read of %1 stations failed: ").arg(counts.back()) +
                      QString::fromLocal8Bit(check.readAllStandardError()));
    const int runs = quick ? 1 : 15;
    std::map<int, std::vector<double>> wall;
    for (int i = 0; i < runs; ++i)
        for (int n : counts) {
            const Timed t = TimedRun(cli, args(n));
            if (t.wallMs < 0) bench::Broken(QStringLiteral("a timed read of %1 stations failed").arg(n));
            wall[n].push_back(t.wallMs);
        }
    const double each = StationReadMs(Rate);
    for (int n : counts)
        bench::Row(QStringLiteral("CLI: read temps of %1 station%2 at 9600, whole process")
                       .arg(n)
                       .arg(n == 1 ? "" : "s"),
                   bench::Show(bench::SpreadOf(wall[n]), 1, QStringLiteral("ms"), wall[n].size()) +
                       QStringLiteral("; line and reply time %1 ms").arg(bench::Num(n * each, 1)),
                   QStringLiteral("(reported)"), QStringLiteral("-"));
    // Each further station, with the process's start taken out: the medians' slope.
    const double slope =
        (bench::SpreadOf(wall[counts.back()]).median - bench::SpreadOf(wall[counts.front()]).median) /
        (counts.back() - counts.front());
    bench::Row(
        QStringLiteral("CLI: read temps, each further station at 9600"),
        QStringLiteral("%1 ms, %2 of its line and reply time (%3 ms: %4 ms on the line, %5 ms of waits)")
            .arg(bench::Num(slope, 1), bench::Num(slope / each, 2), bench::Num(each, 1),
                 bench::Num(21 * 10 * 1000.0 / Rate, 1), bench::Num(each - 21 * 10 * 1000.0 / Rate, 1)),
        QStringLiteral("within 1.1 × that time"), slope <= 1.1 * each);
}

// The scan's timeout at a rate: 50 ms plus the line time of a one-register read and its reply
// (15 characters of 10 bits), as tk86-cli computes it.
int ScanTimeoutMs(int rate) {
    return 50 + static_cast<int>(std::ceil(15 * 10 * 1000.0 / rate));
}

void ScanOnePort(bool quick) {
    const QList<int> all{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};
    const QList<int> rates = quick ? QList<int>{9600, 115200} : all;
    const int last = quick ? 4 : 247;
    // The module answers the very last probe, so the scan walks everything.
    Sim sim({QStringLiteral("--baud"), QString::number(rates.back()), QStringLiteral("--address"),
             QString::number(last)});
    double bound = 0;
    for (int rate : rates)
        bound += last * ScanTimeoutMs(rate);
    QProcess scan;
    const double start = bench::NowMs();
    QStringList rateList;
    for (int r : rates)
        rateList << QString::number(r);
    scan.start(bench::ToolPath(QStringLiteral("tk86-cli")),
               {QStringLiteral("--format"), QStringLiteral("csv"), QStringLiteral("scan"),
                QStringLiteral("--ports"), sim.device, QStringLiteral("--rates"), rateList.join(','),
                QStringLiteral("--addresses"), QStringLiteral("1-%1").arg(last)});
    if (!scan.waitForFinished(static_cast<int>(bound * 2 + 30000)))
        bench::Broken(QStringLiteral("the scan did not end"));
    const double wall = bench::NowMs() - start;
    const QString out = QString::fromLocal8Bit(scan.readAllStandardOutput());
    if (scan.exitCode() != 0 || !out.contains(QStringLiteral(",%1,%2,").arg(rates.back()).arg(last)))
        bench::Broken(QStringLiteral("the scan missed the module: ") + out +
                      QString::fromLocal8Bit(scan.readAllStandardError()));
    bench::Row(QStringLiteral("CLI: scan of one port, %1 rates, addresses 1-%2").arg(rates.size()).arg(last),
               QStringLiteral("%1 s, %2 of the sum of its timeouts (%3 s)")
                   .arg(bench::Num(wall / 1000, 1), bench::Num(wall / bound, 3), bench::Num(bound / 1000, 1)),
               QStringLiteral("within 1.01 × that sum"), wall <= 1.01 * bound);
}

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    bench::IsolateSettings();
    ReadAgainstPeers(quick);
    ReadStations(quick);
    ScanOnePort(quick);
    return 0;
}
