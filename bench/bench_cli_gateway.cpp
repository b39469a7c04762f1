// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli's read of the four temperatures, whole process as a script runs it, through tk86-sim behind
// a local RTU-over-TCP gateway (--tcp) and a Modbus TCP one (--mbtcp) on 127.0.0.1, beside the same
// read on the serial link at 9600 bit/s; runs taken in turn.
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QProcess>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Within this of the serial read's median: the network adds no time a user would notice.
constexpr double SlackMs = 10;

// One run of tk86-cli with its output thrown away: its wall time, -1 when it failed.
double TimedRun(const QString& program, const QStringList& args) {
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
    if (rc != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    const double wall = bench::NowMs() - start;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? wall : -1;
}

// tk86-sim, and the port it printed: a device, or tcp://… / mbtcp://….
struct Sim {
    QProcess proc;
    QString port;
    explicit Sim(const QStringList& args) {
        proc.start(bench::ToolPath(QStringLiteral("tk86-sim")), args);
        if (!proc.waitForStarted(5000)) bench::Broken(QStringLiteral("tk86-sim did not start"));
        bench::RunEventsFor(5000, [&] {
            if (proc.canReadLine()) port = QString::fromLocal8Bit(proc.readLine()).trimmed();
            return !port.isEmpty();
        });
        if (port.isEmpty()) bench::Broken(QStringLiteral("tk86-sim printed no port"));
    }
    ~Sim() {
        proc.terminate();
        if (!proc.waitForFinished(3000)) proc.kill();
    }
};

} // namespace

int main(int argc, char** argv) {
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    bench::IsolateSettings();
    const QString cli = bench::ToolPath(QStringLiteral("tk86-cli"));
    Sim serial({QStringLiteral("--baud"), QStringLiteral("9600")});
    Sim rtu({QStringLiteral("--tcp"), QStringLiteral("127.0.0.1:0")});
    Sim modbus({QStringLiteral("--mbtcp"), QStringLiteral("127.0.0.1:0")});
    struct Way {
        QString name;
        QStringList args;
        std::vector<double> ms;
    };
    const QStringList read{QStringLiteral("read"), QStringLiteral("temps")};
    std::vector<Way> ways{
        {QStringLiteral("serial at 9600 bit/s"),
         QStringList{QStringLiteral("--port"), serial.port} + read,
         {}},
        {QStringLiteral("RTU over TCP (tk86-sim --tcp, 127.0.0.1)"),
         QStringList{QStringLiteral("--port"), rtu.port} + read,
         {}},
        {QStringLiteral("Modbus TCP (tk86-sim --mbtcp, 127.0.0.1)"),
         QStringList{QStringLiteral("--port"), modbus.port} + read,
         {}},
    };
    // A warm-up of each, checked.
    for (const Way& w : ways)
        if (TimedRun(cli, w.args) < 0) bench::Broken(QStringLiteral("tk86-cli read temps failed: ") + w.name);
    const int runs = quick ? 3 : 30;
    for (int i = 0; i < runs; ++i)
        for (Way& w : ways) {
            const double ms = TimedRun(cli, w.args);
            if (ms < 0) bench::Broken(QStringLiteral("a timed read failed: ") + w.name);
            w.ms.push_back(ms);
        }
    const double serialMedian = bench::SpreadOf(ways[0].ms).median;
    for (std::size_t i = 0; i < ways.size(); ++i) {
        const bench::Spread s = bench::SpreadOf(ways[i].ms);
        const QString figure = QStringLiteral("CLI: tk86-cli read temps, whole process, ") + ways[i].name;
        const QString shown = bench::Show(s, 1, QStringLiteral("ms"), ways[i].ms.size());
        if (i == 0)
            bench::Row(figure, shown, QStringLiteral("(reported)"), QStringLiteral("-"));
        else
            bench::Row(figure, shown,
                       QStringLiteral("within %1 ms of the serial read (%2 ms)")
                           .arg(bench::Num(SlackMs, 0), bench::Num(serialMedian, 1)),
                       s.median <= serialMedian + SlackMs);
    }
    return 0;
}
