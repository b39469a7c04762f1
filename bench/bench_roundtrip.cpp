// SPDX-License-Identifier: GPL-3.0-or-later
// The round trip of one temperature read in the window against tk86-sim, at 9600 and 115200 bit/s:
// click on Command8 to the value shown in CH1, against the schedule the line and the timers set.
// The reads are made in several runs, each in a fresh process that holds the window alone.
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
#include <map>

namespace {

constexpr int ReplyBytes = 7;           // 01 03 02, two value bytes and the trailer
constexpr double BitsPerCharacter = 10; // 8 data bits, no parity, 1 stop bit
constexpr double PollMs = 50;
constexpr double QuietMs = 100; // the line quiet this long (more than this, by the ms counter) announces
constexpr double ReplyTimerMs = 300;
constexpr int Rates[] = {9600, 115200};
// What the model leaves to the machine: a timer fires late by the scheduler's delay, never early;
// the millisecond counter and the moments measured round by up to a millisecond either way.
constexpr int EarlyMs = 2;
constexpr int LateMs = 15;

// From the click to the value shown. The request takes no line time on a pseudo-terminal: the
// simulator hears it at once, answers after the frame's closing gap and its turnaround, and paces
// the reply at the line rate, its last byte one character time after the one before. The poll runs
// every 50 ms at its own phase, so the first poll after the last byte comes 0 to 50 ms later; the
// line counts as quiet at the poll that finds more than 100 ms since that one: the third after it
// when the millisecond counter has moved on by 101, else the fourth. The window's reply timer then
// runs 300 ms.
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

std::vector<double> RoundTrips(frmMain& w, int port, int rate, int count) {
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

    auto* ch1 = Find<QLineEdit>(w, "CH1");
    auto* read = Find<QPushButton>(w, "Command8");
    double shownAt = 0;
    const auto conn = QObject::connect(ch1, &QLineEdit::textChanged, [&](const QString& text) {
        if (!text.trimmed().isEmpty()) shownAt = bench::NowMs(); // the click blanks it to a space
    });
    std::vector<double> ms;
    for (int i = 0; i < count; ++i) {
        // A varying pause, so that clicks fall at every phase of the 50 ms polls.
        bench::RunEventsFor(60 + (i * 19) % 50);
        shownAt = 0;
        const double clicked = bench::NowMs();
        read->click();
        if (!bench::RunEventsFor(3000, [&] { return shownAt > 0; }))
            bench::Broken(
                QStringLiteral("no value shown at %1 bit/s; monitor: %2").arg(rate).arg(w.MonitorText()));
        ms.push_back(shownAt - clicked);
    }
    QObject::disconnect(conn);
    Find<QPushButton>(w, "cmdClosePort")->click();
    return ms;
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
        for (const double ms : RoundTrips(w, i + 1, Rates[i], count))
            std::printf("trip %d %f\n", Rates[i], ms);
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

    std::map<int, std::vector<double>> trips;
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
            if (parts.size() == 3 && parts[0] == "trip")
                trips[parts[1].toInt()].push_back(parts[2].toDouble());
        }
    }

    for (const int rate : Rates) {
        const auto s = bench::SpreadOf(trips[rate]);
        const Schedule plan = ScheduleAt(rate);
        const bool met = s.min >= plan.earliest() - EarlyMs && s.max <= plan.latest() + LateMs;
        bench::Row(QStringLiteral("Round trip at %1 bit/s, %2 reads").arg(rate).arg(trips[rate].size()),
                   bench::Show(s, 1, QStringLiteral("ms"), trips[rate].size(), QStringLiteral("reads")),
                   QStringLiteral("schedule %1 to %2 ms (the poll's phase): every read within %3 ms before, "
                                  "%4 ms after")
                       .arg(bench::Num(plan.earliest(), 1), bench::Num(plan.latest(), 1))
                       .arg(EarlyMs)
                       .arg(LateMs),
                   met);
    }
    return 0;
}
