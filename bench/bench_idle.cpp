// SPDX-License-Identifier: GPL-3.0-or-later
// What the window costs while it waits: CPU over a stretch of idle time with a port open and
// nothing arriving, and with the port closed again (its polling goes on, reading nothing).
#include "app/window/frmMain.h"
#include "assets/assets.h"
#include "bench/benchutil.h"
#include "platform/messagebox.h"
#include "serial/cComm.h"

#include <QApplication>
#include <QComboBox>
#include <QPushButton>

namespace {

double CpuPercent(int ms) {
    const double cpu = bench::CpuSeconds();
    const double start = bench::NowMs();
    bench::RunEventsFor(ms);
    const double wall = bench::NowMs() - start;
    return (bench::CpuSeconds() - cpu) * 1000.0 * 100.0 / wall;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    bench::SilentPty line;
    qputenv("TK86_PORTS", line.path.toUtf8());
    QApplication app(argc, argv);
    tk86::Assets::Load();
    tk86::SetMessageHook([](const QString& text, tk86::MsgIcon, const QString&) {
        bench::Broken(QStringLiteral("message box: ") + text);
    });
    frmMain w;
    w.show();
    bench::RunEventsFor(500);
    auto* ports = w.findChild<QComboBox*>(QStringLiteral("ComboPort"));
    auto* baud = w.findChild<QComboBox*>(QStringLiteral("Combt"));
    auto* open = w.findChild<QPushButton*>(QStringLiteral("cmdOpenPort"));
    auto* close = w.findChild<QPushButton*>(QStringLiteral("cmdClosePort"));
    if (!ports || !baud || !open || !close) bench::Broken(QStringLiteral("port panel controls missing"));
    ports->setCurrentIndex(0);
    baud->setCurrentIndex(baud->findText(QStringLiteral("9600")));

    const int runs = quick ? 1 : 3;
    const int ms = quick ? 2000 : 30000;
    std::vector<double> opened, closed;
    for (int r = 0; r < runs; ++r) {
        open->click();
        if (w.findChild<tk86::cComm*>(QStringLiteral("oComm"))->PortOpen() != -1)
            bench::Broken(QStringLiteral("the port did not open"));
        bench::RunEventsFor(300);
        opened.push_back(CpuPercent(ms));
        close->click();
        bench::RunEventsFor(300);
        closed.push_back(CpuPercent(ms));
    }
    const auto o = bench::SpreadOf(opened), c = bench::SpreadOf(closed);
    const QString over = QStringLiteral("% of a core over %1 s").arg(ms / 1000);
    bench::Row(QStringLiteral("Idle CPU, port open, nothing arriving"), bench::Show(o, 3, over, runs),
               QStringLiteral("under 0.5 %"), o.median < 0.5);
    bench::Row(QStringLiteral("Idle CPU, port closed"), bench::Show(c, 3, over, runs),
               QStringLiteral("under 0.2 %"), c.median < 0.2);
    return 0;
}
