// SPDX-License-Identifier: GPL-3.0-or-later
// What the program costs while it waits, as a whole process on the X server the bench runs on: how
// often its threads wake (voluntary context switches, from /proc) and the CPU they use, over
// stretches of idle time with the port closed, with it open and nothing arriving, and while it logs
// at 1 s from tk86-sim; CuteCom beside it, closed and open on the same kind of terminal. With the
// port open, the window polls it every 50 ms (20 wake-ups a second): that poll is the window's rule.
// While it logs, its look-ups of the time zone file are counted too (bench/zonecount.cpp).
#include "bench/benchutil.h"
#include "sim/simfixture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

constexpr double PollWakeups = 1000.0 / 50; // the open port's poll

// Voluntary context switches of every thread of pid so far: each is a sleep the thread woke from.
long long Wakeups(qint64 pid) {
    long long sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task + QStringLiteral("/status")));
        if (!status.open(QIODevice::ReadOnly)) continue;
        for (const QByteArray& line : status.readAll().split('\n'))
            if (line.startsWith("voluntary_ctxt_switches:")) sum += line.mid(24).trimmed().toLongLong();
    }
    return sum;
}

struct Cost {
    double wakeups = 0; // a second
    double cpu = 0;     // % of a core
    double zone = 0;    // look-ups of the time zone file a second, where counted
};

// The count bench/zonecount.cpp keeps in the file at path.
double ZoneCount(const QString& path) {
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly)) return 0;
    quint64 n = 0;
    return f.read(reinterpret_cast<char*>(&n), sizeof n) == sizeof n ? static_cast<double>(n) : 0;
}

Cost Measure(qint64 pid, int ms, const QString& zoneFile = {}) {
    const long long w0 = Wakeups(pid);
    const double c0 = bench::CpuSecondsOf(static_cast<pid_t>(pid)), z0 = ZoneCount(zoneFile),
                 t0 = bench::NowMs();
    bench::RunEventsFor(ms);
    const double seconds = (bench::NowMs() - t0) / 1000.0;
    return {static_cast<double>(Wakeups(pid) - w0) / seconds,
            (bench::CpuSecondsOf(static_cast<pid_t>(pid)) - c0) * 100.0 / seconds,
            (ZoneCount(zoneFile) - z0) / seconds};
}

// A program started in its own settings folder, stopped when it goes out of scope.
struct Started {
    QTemporaryDir home;
    QProcess proc;
    QByteArray out;
    Started() { proc.setProcessChannelMode(QProcess::SeparateChannels); }
    ~Started() {
        proc.terminate();
        if (!proc.waitForFinished(3000)) {
            proc.kill();
            proc.waitForFinished(3000);
        }
    }
    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("cfg")));
        return env;
    }
    void Start(const QString& program, const QStringList& args, const QProcessEnvironment& env) {
        proc.setProcessEnvironment(env);
        proc.start(program, args);
        if (!proc.waitForStarted(5000)) bench::Broken(QStringLiteral("cannot start ") + program);
    }
    // Waits until the program printed text (or, with none, for ms), then lets it settle.
    void Settle(const QByteArray& text, int ms) {
        if (!text.isEmpty() && !bench::RunEventsFor(15000, [&] {
                out += proc.readAllStandardOutput();
                return out.contains(text) || proc.state() == QProcess::NotRunning;
            }))
            bench::Broken(QStringLiteral("no \"%1\"").arg(QString::fromLatin1(text)));
        if (proc.state() != QProcess::Running || (!text.isEmpty() && !out.contains(text)))
            bench::Broken(QStringLiteral("the program ended: ") +
                          QString::fromLocal8Bit(proc.readAllStandardError()));
        bench::RunEventsFor(ms);
    }
};

enum class Mode { Closed, Open, Logging };

Cost Tk86(Mode mode, const QString& device, int ms) {
    Started p;
    QDir(p.home.path()).mkpath(QStringLiteral("cfg/tk86"));
    QFile ini(p.home.filePath(QStringLiteral("cfg/tk86/tk86.ini")));
    if (!ini.open(QIODevice::WriteOnly)) bench::Broken(QStringLiteral("cannot write tk86's settings"));
    ini.write("[Config]\nComPort=0\nBaudrate=5\n"); // COM1 at 9600
    ini.close();
    QProcessEnvironment env = p.Environment();
    env.insert(QStringLiteral("TK86_PORTS"), device);
    QByteArray ready;
    QString zoneFile;
    if (mode == Mode::Open) {
        env.insert(QStringLiteral("TK86_SELFTEST_OPEN"), QStringLiteral("1"));
        ready = "COM1 open";
    } else if (mode == Mode::Logging) {
        env.insert(QStringLiteral("TK86_SELFTEST_LOG"), p.home.filePath(QStringLiteral("log.csv")));
        ready = "tk86 self-test: logging";
        const QString counter =
            QCoreApplication::applicationDirPath() + QStringLiteral("/libtk86_zonecount.so");
        zoneFile = p.home.filePath(QStringLiteral("zone-count"));
        QFile count(zoneFile);
        if (!QFileInfo::exists(counter) || !count.open(QIODevice::WriteOnly) ||
            count.write(QByteArray(8, 0)) != 8)
            bench::Broken(QStringLiteral("cannot count time zone look-ups"));
        count.close();
        env.insert(QStringLiteral("LD_PRELOAD"), counter);
        env.insert(QStringLiteral("TK86_ZONE_COUNT"), zoneFile);
        env.remove(QStringLiteral("TZ"));
    }
    p.Start(bench::ToolPath(QStringLiteral("tk86")), {}, env);
    // Past the splash (2 s) and the first cycles.
    p.Settle(ready, ready.isEmpty() ? 3000 : 1500);
    return Measure(p.proc.processId(), ms, zoneFile);
}

// CuteCom as a user leaves it: just started, or with its Open button pressed on the device (a
// session naming it; hardware flow control, as bench_memory explains).
std::optional<Cost> CuteCom(bool open, const QString& device, int ms) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
    const QString clicker = QCoreApplication::applicationDirPath() + QStringLiteral("/libtk86_peerclick.so");
    if (program.isEmpty() || !QFileInfo::exists(clicker)) return std::nullopt;
    Started p;
    QDir(p.home.path()).mkpath(QStringLiteral("cfg/CuteCom"));
    QFile conf(p.home.filePath(QStringLiteral("cfg/CuteCom/CuteCom5.conf")));
    if (!conf.open(QIODevice::WriteOnly)) bench::Broken(QStringLiteral("cannot write CuteCom's settings"));
    conf.write(QStringLiteral("[sessions]\n1\\BaudRate=9600\n1\\DataBits=8\n1\\Device=%1\n1\\FlowControl=1\n"
                              "1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\nsize=1\n")
                   .arg(device)
                   .toUtf8());
    conf.close();
    QProcessEnvironment env = p.Environment();
    if (open) {
        env.insert(QStringLiteral("LD_PRELOAD"), clicker);
        env.insert(QStringLiteral("TK86_PEER_CLICK"), QStringLiteral("m_bt_open"));
    }
    p.Start(program, {QStringLiteral("--session"), QStringLiteral("Default")}, env);
    p.Settle({}, 3000);
    return Measure(p.proc.processId(), ms);
}

struct Series {
    std::vector<double> wakeups, cpu, zone;
    void Add(const Cost& c) {
        wakeups.push_back(c.wakeups);
        cpu.push_back(c.cpu);
        zone.push_back(c.zone);
    }
    QString Text(std::size_t runs, const QString& over) const {
        return bench::Show(bench::SpreadOf(wakeups), 1, QStringLiteral("wake-ups a second"), runs) +
               QStringLiteral(", CPU %1 % of a core").arg(bench::Num(bench::SpreadOf(cpu).median, 3)) + over;
    }
    double Wakeups() const { return bench::SpreadOf(wakeups).median; }
    double Cpu() const { return bench::SpreadOf(cpu).median; }
};

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    bench::SilentPty line;
    tk86::SimProcess sim;
    if (!sim.Start({QStringLiteral("--baud"), QStringLiteral("9600")}))
        bench::Broken(QStringLiteral("tk86-sim did not start (") + tk86::SimProcess::ProgramPath() +
                      QLatin1Char(')'));

    const int runs = quick ? 1 : 2;
    const int ms = quick ? 2000 : 20000;
    Series closed, open, logging, peerClosed, peerOpen;
    bool peer = true;
    for (int r = 0; r < runs; ++r) {
        closed.Add(Tk86(Mode::Closed, line.path, ms));
        open.Add(Tk86(Mode::Open, line.path, ms));
        logging.Add(Tk86(Mode::Logging, sim.DevicePath(), ms));
        const auto c = CuteCom(false, line.path, ms), o = CuteCom(true, line.path, ms);
        peer = peer && c && o;
        if (c) peerClosed.Add(*c);
        if (o) peerOpen.Add(*o);
    }
    const QString over = QStringLiteral(" over %1 s").arg(ms / 1000);
    const auto beside = [&](const Series& s) {
        return peer ? QStringLiteral("; CuteCom ") + s.Text(s.wakeups.size(), QString())
                    : QStringLiteral("; CuteCom not measured (scripts/setup installs it)");
    };
    bench::Row(QStringLiteral("Idle, port closed: wake-ups and CPU of the whole process"),
               closed.Text(closed.wakeups.size(), over) + beside(peerClosed),
               QStringLiteral("at most 1 wake-up a second, CPU under 0.2 %"),
               closed.Wakeups() <= 1 && closed.Cpu() < 0.2);
    bench::Row(QStringLiteral("Idle, port open, nothing arriving: wake-ups and CPU of the whole process"),
               open.Text(open.wakeups.size(), over) + beside(peerOpen),
               QStringLiteral("at most the 50 ms poll's %1 and 1 more a second, CPU under 0.5 %")
                   .arg(bench::Num(PollWakeups, 0)),
               open.Wakeups() <= PollWakeups + 1 && open.Cpu() < 0.5);
    // While it logs, the window wakes for its poll, for each byte of a reply (the serial library
    // reads them as the line delivers them: 13 bytes of the four channels and 7 of the internal
    // temperature each second), for the cycle's timers (the cycle's own, the step between its two
    // reads and a reply timer for each) and for its screen updates (each request and each reply in
    // the monitor, each reply's values: six, each waking the X reader thread and the window once).
    const double replyBytes = (3 + 4 * 2 + 2) + (3 + 2 + 2), cycle = 4 + 6 * 2;
    bench::Row(
        QStringLiteral(
            "Logging every second from tk86-sim at 9600 bit/s: wake-ups and CPU of the whole process"),
        logging.Text(logging.wakeups.size(), over),
        QStringLiteral("at most %1 wake-ups a second (the poll's %2, one a reply byte: %3, the cycle's "
                       "timers and screen updates: %4), CPU under 2 %")
            .arg(bench::Num(PollWakeups + replyBytes + cycle, 0), bench::Num(PollWakeups, 0),
                 bench::Num(replyBytes, 0), bench::Num(cycle, 0)),
        logging.Wakeups() <= PollWakeups + replyBytes + cycle && logging.Cpu() < 2);
    const double zone = bench::SpreadOf(logging.zone).median;
    bench::Row(
        QStringLiteral("Logging: look-ups of the time zone file (/etc/localtime, TZ unset)"),
        bench::Show(bench::SpreadOf(logging.zone), 2, QStringLiteral("a second"), logging.zone.size()) +
            over +
            QStringLiteral(" (the CSV rows, the chart's time axis and cursor and the monitor's stamps take "
                           "the zone read once; each of Qt's own local time conversions would look it up)"),
        QStringLiteral("at most 1 a minute (a change of the zone is looked for once a minute)"),
        zone <= 1.0 / 60);
    return 0;
}
