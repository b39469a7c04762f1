// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Small helpers shared by the benchmark programs: spreads over repeated runs, the result rows the
// driver collects, the process's own memory and CPU accounting, and pseudo-terminals to open.
//
// Every program prints one line per figure on standard output:
//   ROW <tab> figure <tab> measured <tab> target <tab> verdict
// and exits non-zero only when a benchmark could not be run at all.
#include <QMap>
#include <QString>
#include <QStringList>
#include <functional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace bench {

struct Spread {
    double median = 0;
    double min = 0;
    double max = 0;
};

Spread SpreadOf(std::vector<double> values);
// "12.3 ms (11.0 to 14.2, 5 runs)": the median, then the spread
QString Show(const Spread& s, int decimals, const QString& unit, std::size_t runs,
             const QString& noun = QStringLiteral("runs"));
QString Num(double value, int decimals);

// One result row; met decides the verdict.
void Row(const QString& figure, const QString& measured, const QString& target, bool met);
void Row(const QString& figure, const QString& measured, const QString& target, const QString& verdict);
// A benchmark that cannot run: printed, and the program exits with 1.
[[noreturn]] void Broken(const QString& why);

// True when --quick is among the arguments: tiny counts, a check that nothing rots.
bool Quick(int argc, char** argv);
// Settings go to a private folder, so that no run touches the user's own.
void IsolateSettings();
// Runs this program again with --child (and --quick when asked), so that each run starts in a fresh
// process, and returns the figures it printed as "name value" lines; `what` names it if it fails.
QMap<QString, double> ChildFigures(bool quick, const QString& what);

double NowMs();                // monotonic milliseconds
long RssKb(pid_t pid = 0);     // resident memory now (VmRSS); 0 is this process
long PeakRssKb(pid_t pid = 0); // peak resident memory (VmHWM)
long AnonRssKb(pid_t pid = 0); // resident memory now that no file backs (RssAnon)
double CpuSeconds();           // user plus system time of this process so far

// What a process costs in memory, as /proc tells it: the peak resident set (VmHWM), and from
// smaps_rollup its proportional share (Pss: shared pages divided among their users) and the pages
// no other process shares (private, clean and dirty). -1 where unreadable.
struct Memory {
    long peakKb = -1;
    long pssKb = -1;
    long privateKb = -1;
};
Memory MemoryOf(pid_t pid);

// Runs the event loop for ms milliseconds, or until done() holds (checked every millisecond).
// Returns done()'s last value.
bool RunEventsFor(int ms, const std::function<bool()>& done = {});

// A pseudo-terminal whose far end stays open and silent: a device that exists and says nothing.
struct SilentPty {
    SilentPty();
    ~SilentPty();
    SilentPty(const SilentPty&) = delete;
    SilentPty& operator=(const SilentPty&) = delete;
    int master = -1;
    int slave = -1; // held open so the device end never hangs up
    QString path;
};

// The CPU seconds (user plus system) that process pid has used so far, from /proc.
double CpuSecondsOf(pid_t pid);

// The program beside this one in the build's bin folder (tk86, tk86-sim).
QString ToolPath(const QString& name);

} // namespace bench
