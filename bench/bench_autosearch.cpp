// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-search over the production serial layer: a missing port, a silent port and tk86-sim on
// the third port, from StartAutoDetect to AllOK, against the sum of the waits its rules give,
// computed here from the rate list, the reply wait rule and the reply's timing.
#include "bench/benchutil.h"
#include "codec/hexframe.h"
#include "detect/cAutoComm.h"
#include "device/registers.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/siolib.h"
#include "sim/framer.h"
#include "sim/simfixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

constexpr int ModuleRate = 9600;
constexpr int ModulePort = 3;
constexpr int ProbeBytes = 8;  // 00 03 00 00 00 05 and the trailer
constexpr int ReplyBytes = 15; // 00 03 0A, five registers and the trailer
constexpr double BitsPerCharacter = 10;

// The search's rules, written here from its description rather than taken from the engine: the
// rates it tries on each port in order; 56000 bit/s has no line code, so its attempt fails at once
// and the next rate follows; a port that does not open ends its scan at once.
constexpr int SearchRates[] = {300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};
constexpr int NoCodeRate = 56000;
constexpr double FirstStepMs = 300; // from the start to the first attempt
constexpr double StepMs = 10;       // from the end of an attempt to the next
constexpr double SettleMs = 300;    // from a reply's announcement to the result
// An attempt waits four and a half times the probe's time on the line at ten bits a character, to
// the nearest millisecond (a half to the even one), at least 100 ms; and then the time the port
// object takes to announce a reply that came at the end of that wait: the line quiet for more than
// 100 ms, as its 50 ms poll sees it, at the third poll after the one that read the last byte.
constexpr double PollMs = 50, QuietMs = 100, AnnouncePolls = 3;

double AttemptWaitMs(int rate) {
    const double exact = ProbeBytes * BitsPerCharacter * 4.5 * 1000.0 / rate;
    const double wait = std::max(100.0, std::nearbyint(exact)); // the default rounding: half to even
    return wait + QuietMs + AnnouncePolls * PollMs;
}

// The sum of the waits: the first step; the missing port's one attempt; every rate of the silent
// port; the rates of the module's port before its own; then the module's reply on the line, the
// poll that finds it (half a poll late on average), its announcement and the settle interval.
double ExpectedMs() {
    double ms = FirstStepMs;
    ms += StepMs; // the missing port: one attempt that fails to open
    for (const int rate : SearchRates)
        ms += (rate == NoCodeRate ? 0 : AttemptWaitMs(rate)) + StepMs;
    for (const int rate : SearchRates) {
        if (rate == ModuleRate) break;
        ms += (rate == NoCodeRate ? 0 : AttemptWaitMs(rate)) + StepMs;
    }
    // The probe takes no line time on a pseudo-terminal; the module answers after the frame's
    // closing gap and its turnaround, at the line rate.
    const double charMicros = BitsPerCharacter * 1e6 / ModuleRate;
    ms += (ReplyBytes - 1) * charMicros / 1000.0;
    ms += static_cast<double>(tk86::sim::Framer::GapMicros(charMicros) +
                              tk86::sim::Framer::TurnaroundMicros(charMicros)) /
          1000.0;
    ms += PollMs / 2 + QuietMs + PollMs + SettleMs;
    return ms;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QCoreApplication app(argc, argv);
    bench::SilentPty silent;
    tk86::SimProcess sim;
    if (!sim.Start({QStringLiteral("--baud"), QString::number(ModuleRate)}))
        bench::Broken(QStringLiteral("tk86-sim did not start"));
    qputenv("TK86_PORTS",
            (QStringLiteral("/nonexistent/tk86-missing,") + silent.path + QLatin1Char(',') + sim.DevicePath())
                .toUtf8());

    tk86::cComm comm(tk86::SystemSerialLib());
    comm.InitObject(tk86::CreateTimer(&app));
    tk86::Timer* replyTimer = tk86::CreateTimer(&app);
    const auto probe = tk86::CompleteFrame(tk86::ProbeRequestText);
    if (!probe) bench::Broken(QStringLiteral("no probe"));

    const int runs = quick ? 1 : 3;
    std::vector<double> total, excess;
    double expected = 0;
    for (int r = 0; r < runs; ++r) {
        tk86::cAutoComm engine;
        engine.InitComm(&comm, replyTimer, *probe);
        expected = ExpectedMs();
        int foundPort = 0, foundRate = 0;
        double endedAt = 0;
        QObject::connect(
            &engine, &tk86::cAutoComm::RecvData, &engine,
            [&](tk86::ByteArray&, bool& isContinue) {
                isContinue = false;
                foundPort = engine.ComPort();
                foundRate = engine.Baudrate();
            },
            Qt::DirectConnection);
        QObject::connect(&engine, &tk86::cAutoComm::AllOK, &engine, [&] { endedAt = bench::NowMs(); });
        const double start = bench::NowMs();
        engine.StartAutoDetect();
        if (!bench::RunEventsFor(60000, [&] { return endedAt > 0; }))
            bench::Broken(QStringLiteral("the scan did not end"));
        if (foundPort != ModulePort || foundRate != ModuleRate)
            bench::Broken(QStringLiteral("found COM%1 at %2, not COM%3 at %4")
                              .arg(foundPort)
                              .arg(foundRate)
                              .arg(ModulePort)
                              .arg(ModuleRate));
        total.push_back(endedAt - start);
        excess.push_back((endedAt - start - expected) * 100.0 / expected);
        bench::RunEventsFor(100);
    }
    const auto t = bench::SpreadOf(total), e = bench::SpreadOf(excess);
    bench::Row(QStringLiteral("Auto-search: missing, silent, module on COM3 at 9600"),
               bench::Show(t, 0, QStringLiteral("ms"), runs) +
                   QStringLiteral("; %1 % off the sum").arg(bench::Num(e.median, 1)),
               QStringLiteral("within 5 % of %1 ms").arg(bench::Num(expected, 0)), std::abs(e.median) <= 5);
    return 0;
}
