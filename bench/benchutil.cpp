// SPDX-License-Identifier: GPL-3.0-or-later
#include "bench/benchutil.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

namespace bench {

// Takes its own copy of the values, so sorting leaves the caller's order alone. An empty list
// returns a default Spread.
Spread SpreadOf(std::vector<double> values) {
    Spread s;
    if (values.empty()) return s;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    // An even count has no middle value, so the two around the middle are averaged: 4, 1, 3, 2
    // sorts to 1, 2, 3, 4 and gives (2 + 3) / 2 = 2.5.
    s.median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
    s.min = values.front();
    s.max = values.back();
    return s;
}

QString Num(double value, int decimals) {
    return QString::number(value, 'f', decimals);
}

QString Show(const Spread& s, int decimals, const QString& unit, std::size_t runs, const QString& noun) {
    const QString u = unit.isEmpty() ? QString() : QStringLiteral(" ") + unit;
    // A single value has no range to show. The noun is expected in the plural, since its last
    // letter is cut off here: "reads" becomes "read".
    if (runs <= 1)
        return Num(s.median, decimals) + u + QStringLiteral(" (a single ") + noun.chopped(1) +
               QLatin1Char(')');
    return QStringLiteral("%1%2 (%3 to %4, %5 %6)")
        .arg(Num(s.median, decimals), u, Num(s.min, decimals), Num(s.max, decimals))
        .arg(runs)
        .arg(noun);
}

void Row(const QString& figure, const QString& measured, const QString& target, bool met) {
    Row(figure, measured, target, met ? QStringLiteral("met") : QStringLiteral("MISSED"));
}

void Row(const QString& figure, const QString& measured, const QString& target, const QString& verdict) {
    // All four texts go in through one arg call, so a percent sign with a digit inside one of them
    // is not taken for a place marker. Tabs part the fields and the newline ends the row, so the
    // texts must hold neither.
    const QString line = QStringLiteral("ROW\t%1\t%2\t%3\t%4\n").arg(figure, measured, target, verdict);
    std::fputs(line.toUtf8().constData(), stdout);
    // Broken leaves through _Exit, which need not write out buffered output; flushing each row
    // keeps those already measured.
    std::fflush(stdout);
}

void Broken(const QString& why) {
    std::fprintf(stderr, "benchmark broken: %s\n", why.toUtf8().constData());
    std::fflush(stderr);
    // No destructor runs from here: end the programs this one started (simulators, peers) itself.
    const QDir proc(QStringLiteral("/proc"));
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        // Only the numeric names in /proc are processes.
        const pid_t pid = static_cast<pid_t>(entry.toInt(&isPid));
        if (!isPid) continue;
        QFile stat(proc.filePath(entry + QStringLiteral("/stat")));
        // A process may end between the listing and this open; it is then passed over.
        if (!stat.open(QIODevice::ReadOnly)) continue;
        const QByteArray text = stat.readAll();
        // The command name may itself hold spaces or parentheses, so the split starts after the
        // last one closes. From "812 (my prog) S 700 ..." it leaves "S 700 ...", where field 1 is
        // the parent's pid. Only direct children of this process get the signal.
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == getpid()) kill(pid, SIGTERM);
    }
    std::_Exit(1);
}

bool Quick(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--quick") return true;
    return false;
}

void IsolateSettings() {
    // Static, so that the folder lasts until the process exits normally and a second call uses the
    // same one.
    static QTemporaryDir dir;
    if (!dir.isValid()) Broken(QStringLiteral("no temporary folder"));
    // Programs started later inherit this variable, while the test mode below holds for this
    // process alone.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    QStandardPaths::setTestModeEnabled(true);
}

// Runs this same executable again with --child and reads lines of a name and a number parted by
// one space. Lines of another shape are skipped, and a repeated name keeps its last number. The
// application object must exist first, as it gives the path.
QMap<QString, double> ChildFigures(bool quick, const QString& what) {
    QProcess child;
    QStringList args{QStringLiteral("--child")};
    if (quick) args << QStringLiteral("--quick");
    child.start(QCoreApplication::applicationFilePath(), args);
    if (!child.waitForFinished(300000) || child.exitCode() != 0)
        Broken(what + QStringLiteral(" run failed: ") + QString::fromLocal8Bit(child.readAllStandardError()));
    QMap<QString, double> figures;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        const auto parts = line.split(' ');
        if (parts.size() == 2) figures[QString::fromLatin1(parts[0])] = parts[1].toDouble();
    }
    return figures;
}

double NowMs() {
    using namespace std::chrono;
    // Only differences between two readings mean anything; a steady clock keeps them right when
    // the system time is changed. bench_startup also subtracts such a reading from the marks
    // another program prints, so those must be on the same clock.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

namespace {

// Pid 0 stands for this process. The result is -1 when the file can't be opened or has no such
// key.
long StatusKb(pid_t pid, const char* key) {
    const QString path =
        pid ? QStringLiteral("/proc/%1/status").arg(pid) : QStringLiteral("/proc/self/status");
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // The colon makes the whole key match, not just its beginning. A line "VmRSS: 5120 kB" then
    // leaves "5120 kB", whose first part is the number.
    const QByteArray wanted = QByteArray(key) + ':';
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(wanted)) return line.mid(wanted.size()).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

Memory MemoryOf(pid_t pid) {
    Memory m;
    m.peakKb = PeakRssKb(pid);
    QFile f(QStringLiteral("/proc/%1/smaps_rollup").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return m;
    long privateKb = 0;
    int privateParts = 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2) continue;
        const long kb = parts[1].toLong();
        if (parts[0] == "Pss:") m.pssKb = kb;
        if (parts[0] == "Private_Clean:" || parts[0] == "Private_Dirty:") {
            privateKb += kb;
            ++privateParts;
        }
    }
    // The private total is set only when both the clean and the dirty part were found; half a sum
    // would pass for a smaller figure.
    if (privateParts == 2) m.privateKb = privateKb;
    return m;
}

long RssKb(pid_t pid) {
    return StatusKb(pid, "VmRSS");
}

long PeakRssKb(pid_t pid) {
    return StatusKb(pid, "VmHWM");
}

long AnonRssKb(pid_t pid) {
    return StatusKb(pid, "RssAnon");
}

double CpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop until done holds or the time is up, and tells which. Without a condition it
// waits the full time and returns true. The condition is asked again after it has held, so it must
// stay true once met, as the device check in bench_sim does.
bool RunEventsFor(int ms, const std::function<bool()>& done) {
    if (done && done()) return true;
    QEventLoop loop;
    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
    deadline.start(ms);
    QTimer check; // only when there is something to watch: an idle loop stays idle
    if (done) {
        QObject::connect(&check, &QTimer::timeout, &loop, [&] {
            if (done()) loop.quit();
        });
        check.start(1);
    }
    loop.exec();
    // Asked once more here, so a condition met just at the deadline still counts.
    return done ? done() : true;
}

SilentPty::SilentPty() {
    char name[256] = {};
    if (openpty(&master, &slave, name, nullptr, nullptr) != 0) Broken(QStringLiteral("openpty failed"));
    // Adds the flag to those already set; a read from the master with nothing waiting then returns
    // at once.
    fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
    path = QString::fromLocal8Bit(name);
}

SilentPty::~SilentPty() {
    if (slave >= 0) ::close(slave);
    if (master >= 0) ::close(master);
}

// TK86_BIN names the folder when set; otherwise it is the bin folder beside the application's own,
// which needs the application object.
QString ToolPath(const QString& name) {
    const QByteArray bin = qgetenv("TK86_BIN");
    if (!bin.isEmpty()) return QDir(QString::fromLocal8Bit(bin)).filePath(name);
    return QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../bin")).filePath(name);
}

} // namespace bench

namespace bench {

double CpuSecondsOf(pid_t pid) {
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray stat = f.readAll();
    // Fields after the command name, which is in parentheses and may hold spaces.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    // With the state as field 0, user and system time are fields 11 and 12, so 13 fields are
    // needed. Both are in clock ticks: at 100 ticks a second, 250 and 50 make 3 seconds.
    if (fields.size() < 13) return -1;
    const double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
    return (fields[11].toDouble() + fields[12].toDouble()) / ticks;
}

} // namespace bench
