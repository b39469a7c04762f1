// SPDX-License-Identifier: GPL-3.0-or-later
// The round trip of the read a user makes most, the four channels at once (Command12), in the window
// against tk86-sim, at 9600 and 115200 bit/s: click to the four values shown in CH1 to CH4, against
// the schedule the line and the window's timing rules set, and each read's overhead beyond that
// fixed timing: the program's own work and its reply timer's lateness. The reads are made in several runs,
// each in a fresh process that holds the window alone.
#include "app/startup/appsetup.h"
#include "app/window/frmMain.h"
#include "bench/benchutil.h"
#include "platform/messagebox.h"
#include "serial/cComm.h"
#include "sim/framer.h"
#include "sim/simfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <algorithm>
#include <map>

namespace {

constexpr int ReplyBytes = 3 + 4 * 2 + 2; // 01 03 08, four values of two bytes and the trailer
constexpr double BitsPerCharacter = 10;   // 8 data bits, no parity, 1 stop bit
constexpr double PollMs = 50;
constexpr double QuietMs = 100; // the line quiet this long (more than this, by the ms counter) announces
constexpr double ReplyTimerMs = 300;
constexpr int Rates[] = {9600, 115200};
// What the model leaves to the machine: a timer fires late by the scheduler's delay, never early;
// the millisecond counter and the moments measured round by up to a millisecond either way.
constexpr int EarlyMs = 2;
constexpr int LateMs = 15;

// From the click to the values shown. The request takes no line time on a pseudo-terminal: the
// simulator hears it at once, answers after the frame's closing gap and its turnaround, and paces
// the reply at the line rate, its last byte one character time after the one before. The poll runs
// every 50 ms at its own phase, so the first poll after the last byte comes 0 to 50 ms later; the
// line counts as quiet at the poll that finds more than 100 ms since that one: the third after it
// when the millisecond counter has moved on by 101, else the fourth. The window's reply timer then
// runs 300 ms: each read's values are due 300 ms after its reply was announced.
struct Schedule {
    double lineMs; // from the click to the reply's last byte
    double earliest() const { return lineMs + QuietMs + ReplyTimerMs; }
    double latest() const { return lineMs + PollMs + QuietMs + PollMs + ReplyTimerMs; }
};

Schedule ScheduleAt(int rate) {
    const double charMicros = BitsPerCharacter * 1e6 / rate;
    const double reply = (ReplyBytes - 1) * charMicros;
    const auto sim = static_cast<double>(tk86::sim::Framer::GapMicros(charMicros) +
                                         tk86::sim::Framer::TurnaroundMicros(charMicros));
    return {(reply + sim) / 1000.0};
}

template <typename T> T* Find(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) bench::Broken(QStringLiteral("no control ") + QString::fromLatin1(name));
    return c;
}

struct Trip {
    double ms = 0;       // click to the values shown
    double overhead = 0; // beyond the fixed time of this read, at its poll's phase
};

// Where the values of a read should show, by the window's fixed timing: its reply timer's 300 ms
// after the port object announced the reply. When that announcement comes (the line quiet for more
// than 100 ms at a poll) depends on the poll's phase; the schedule row checks it.
double FixedShownAt(double announcedAt) {
    return announcedAt + ReplyTimerMs;
}

std::vector<Trip> RoundTrips(frmMain& w, int port, int rate, int count) {
    auto* ports = Find<QComboBox>(w, "ComboPort");
    auto* baud = Find<QComboBox>(w, "Combt");
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
    baud->setCurrentIndex(baud->findText(QString::number(rate)));
    Find<QComboBox>(w, "StopBit")->setCurrentIndex(0);
    Find<QComboBox>(w, "Parity")->setCurrentIndex(0);
    Find<QLineEdit>(w, "Slaveaddr")->setText(QStringLiteral("1"));
    Find<QPushButton>(w, "cmdOpenPort")->click();
    if (w.findChild<tk86::cComm*>(QStringLiteral("oComm"))->PortOpen() != -1)
        bench::Broken(QStringLiteral("COM%1 did not open at %2").arg(port).arg(rate));

    // The port object's announcements of a reply.
    double announcedAt = 0;
    const auto announceConn = QObject::connect(w.findChild<tk86::cComm*>(QStringLiteral("oComm")),
                                               &tk86::cComm::OnComm, [&] { announcedAt = bench::NowMs(); });

    QLineEdit* channels[] = {Find<QLineEdit>(w, "CH1"), Find<QLineEdit>(w, "CH2"), Find<QLineEdit>(w, "CH3"),
                             Find<QLineEdit>(w, "CH4")};
    auto* read = Find<QPushButton>(w, "Command12");
    double shownAt = 0;
    bool armed = false;
    std::vector<QMetaObject::Connection> conns;
    for (QLineEdit* ch : channels)
        conns.push_back(QObject::connect(ch, &QLineEdit::textChanged, [&] {
            // The click blanks them; the reply fills them in.
            if (armed && std::all_of(std::begin(channels), std::end(channels),
                                     [](QLineEdit* c) { return !c->text().trimmed().isEmpty(); })) {
                shownAt = bench::NowMs();
                armed = false;
            }
        }));
    std::vector<Trip> trips;
    for (int i = 0; i < count; ++i) {
        // A varying pause, so that clicks fall at every phase of the 50 ms polls.
        bench::RunEventsFor(60 + (i * 19) % 50);
        shownAt = announcedAt = 0;
        const double clicked = bench::NowMs();
        armed = false;
        read->click();
        armed = true;
        if (!bench::RunEventsFor(3000, [&] { return shownAt > 0; }))
            bench::Broken(
                QStringLiteral("no values shown at %1 bit/s; monitor: %2").arg(rate).arg(w.MonitorText()));
        if (announcedAt <= clicked) bench::Broken(QStringLiteral("no reply announced at %1 bit/s").arg(rate));
        trips.push_back({shownAt - clicked, shownAt - FixedShownAt(announcedAt)});
    }
    for (const auto& c : conns)
        QObject::disconnect(c);
    QObject::disconnect(announceConn);
    Find<QPushButton>(w, "cmdClosePort")->click();
    return trips;
}

// One run in a fresh process that holds the window alone: the reads at both rates against the
// simulators the parent runs (their devices in TK86_PORTS). Prints "trip RATE MS" per read.
int Child(int count) {
    tk86::SetUpApplication(); // as the program does at start
    tk86::SetMessageHook([](const QString& text, tk86::MsgIcon, const QString&) {
        bench::Broken(QStringLiteral("message box: ") + text);
    });
    const QStringList paths = qEnvironmentVariable("TK86_PORTS").split(QLatin1Char(','));
    if (paths.size() != 2) bench::Broken(QStringLiteral("no simulator devices given"));

    frmMain w;
    w.show();
    bench::RunEventsFor(300);
    for (int i = 0; i < 2; ++i)
        for (const Trip& t : RoundTrips(w, i + 1, Rates[i], count))
            std::printf("trip %d %f %f\n", Rates[i], t.ms, t.overhead);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QApplication app(argc, argv);
    // Several runs of a quarter of the reads each, each in a fresh window.
    const int runs = quick ? 1 : 4, perRun = quick ? 3 : 50;
    if (argc > 1 && std::string(argv[1]) == "--child") return Child(perRun);

    tk86::SimProcess sims[2];
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
        if (!sims[i].Start({QStringLiteral("--baud"), QString::number(Rates[i])}))
            bench::Broken(QStringLiteral("tk86-sim did not start (") + tk86::SimProcess::ProgramPath() +
                          QLatin1Char(')'));
        paths << sims[i].DevicePath();
    }
    qputenv("TK86_PORTS", paths.join(QLatin1Char(',')).toUtf8());

    std::map<int, std::vector<double>> trips, overheads;
    for (int r = 0; r < runs; ++r) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--child")};
        if (quick) args << QStringLiteral("--quick");
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            bench::Broken(QStringLiteral("round-trip run %1 failed").arg(r + 1));
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 4 && parts[0] == "trip") {
                trips[parts[1].toInt()].push_back(parts[2].toDouble());
                overheads[parts[1].toInt()].push_back(parts[3].toDouble());
            }
        }
    }

    for (const int rate : Rates) {
        const auto s = bench::SpreadOf(trips[rate]);
        const Schedule plan = ScheduleAt(rate);
        const bool met = s.min >= plan.earliest() - EarlyMs && s.max <= plan.latest() + LateMs;
        bench::Row(QStringLiteral("Round trip of the four-channel read (Command12) at %1 bit/s, %2 reads")
                       .arg(rate)
                       .arg(trips[rate].size()),
                   bench::Show(s, 1, QStringLiteral("ms"), trips[rate].size(), QStringLiteral("reads")),
                   QStringLiteral("schedule %1 to %2 ms (the poll's phase): every read within %3 ms before, "
                                  "%4 ms after")
                       .arg(bench::Num(plan.earliest(), 1), bench::Num(plan.latest(), 1))
                       .arg(EarlyMs)
                       .arg(LateMs),
                   met);
        // What each read takes beyond the window's fixed timing: from the reply's announcement (the
        // line, the poll's phase and the quiet line behind it) and the 300 ms reply timer to the
        // values shown.
        const auto o = bench::SpreadOf(overheads[rate]);
        bench::Row(
            QStringLiteral("Round trip at %1 bit/s: each read's overhead beyond its fixed time (the reply "
                           "announced after %2 ms on the line, the poll's phase and 100 ms quiet; then the "
                           "300 ms reply timer)")
                .arg(rate)
                .arg(bench::Num(plan.lineMs, 1)),
            bench::Show(o, 2, QStringLiteral("ms"), overheads[rate].size(), QStringLiteral("reads")),
            QStringLiteral("median under 2 ms, every read under %1 ms").arg(LateMs),
            o.median < 2 && o.max < LateMs);
    }
    return 0;
}
