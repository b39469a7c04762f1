// SPDX-License-Identifier: GPL-3.0-or-later
// The auto-search over the production serial layer: a missing port, a silent port and tk86-sim on
// the third port, from StartAutoDetect to AllOK, against the sum of the waits the engine is built on.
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

namespace {

constexpr int ModuleRate = 9600;
constexpr int ModulePort = 3;
constexpr int ProbeBytes = 8;  // 00 03 00 00 00 05 and the trailer
constexpr int ReplyBytes = 15; // five registers
constexpr double BitsPerCharacter = 10;
constexpr double MeanPollWaitMs = 25; // bytes wait half a poll on average before they are read
constexpr double AnnounceMs = 150;    // the third poll after the last that read bytes
constexpr int NoCodeRate = 56000;     // no line code: its attempt fails at once

// Sum of the waits: the first step, then each attempt's wait and the step after it; the answering
// attempt waits for the reply on the line, its announcement and the settle interval.
double ExpectedMs(const tk86::cAutoComm& engine) {
    double ms = tk86::cAutoComm::SettleInterval;
    ms += tk86::cAutoComm::StepInterval; // the missing port: one attempt that fails to open
    for (const std::int32_t rate : engine.BaudList()) {
        if (rate != NoCodeRate) ms += engine.AttemptWait(rate);
        ms += tk86::cAutoComm::StepInterval;
    }
    for (const std::int32_t rate : engine.BaudList()) {
        if (rate == ModuleRate) break;
        if (rate != NoCodeRate) ms += engine.AttemptWait(rate);
        ms += tk86::cAutoComm::StepInterval;
    }
    const double charMicros = BitsPerCharacter * 1e6 / ModuleRate;
    ms += (ProbeBytes + ReplyBytes) * charMicros / 1000.0;
    ms += static_cast<double>(tk86::sim::Framer::GapMicros(charMicros) +
                              tk86::sim::Framer::TurnaroundMicros(charMicros)) /
          1000.0;
    ms += MeanPollWaitMs + AnnounceMs + tk86::cAutoComm::SettleInterval;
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
        expected = ExpectedMs(engine);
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
