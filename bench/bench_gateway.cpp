// SPDX-License-Identifier: GPL-3.0-or-later
// The round trip of one temperature read in the window through a local RTU-over-TCP link (tk86-sim
// --tcp on 127.0.0.1) against the same read over the serial link (tk86-sim on a pseudo-terminal), both
// at 9600 bit/s: click on Command8 to the value shown in CH1. The two links take turns, read by read,
// in fresh processes that hold the window alone, so that both see the same machine.
#include "app/startup/appsetup.h"
#include "app/window/frmMain.h"
#include "bench/benchutil.h"
#include "platform/messagebox.h"
#include "serial/cComm.h"
#include "sim/simfixture.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <map>

namespace {

constexpr int Rate = 9600;
// Over loopback the link adds well under a millisecond; the poll's phase spreads both alike.
constexpr double MedianMarginMs = 10;

template <typename T> T* Find(QWidget& w, const char* name) {
    T* c = w.findChild<T*>(QString::fromLatin1(name));
    if (!c) bench::Broken(QStringLiteral("no control ") + QString::fromLatin1(name));
    return c;
}

void OpenPort(frmMain& w, int port) {
    auto* ports = Find<QComboBox>(w, "ComboPort");
    if (w.findChild<tk86::cComm*>(QStringLiteral("oComm"))->PortOpen() != 0)
        Find<QPushButton>(w, "cmdClosePort")->click();
    ports->setCurrentIndex(ports->findText(QStringLiteral("COM%1").arg(port)));
    auto* baud = Find<QComboBox>(w, "Combt");
    baud->setCurrentIndex(baud->findText(QString::number(Rate)));
    Find<QLineEdit>(w, "Slaveaddr")->setText(QStringLiteral("1"));
    Find<QPushButton>(w, "cmdOpenPort")->click();
    if (w.findChild<tk86::cComm*>(QStringLiteral("oComm"))->PortOpen() != -1)
        bench::Broken(QStringLiteral("COM%1 did not open").arg(port));
}

// One read, click to value; its pause before varies so that clicks fall at every phase of the polls.
double RoundTrip(frmMain& w, int i) {
    auto* ch1 = Find<QLineEdit>(w, "CH1");
    double shownAt = 0;
    const auto conn = QObject::connect(ch1, &QLineEdit::textChanged, [&](const QString& text) {
        if (!text.trimmed().isEmpty()) shownAt = bench::NowMs(); // the click blanks it to a space
    });
    bench::RunEventsFor(60 + (i * 19) % 50);
    const double clicked = bench::NowMs();
    Find<QPushButton>(w, "Command8")->click();
    if (!bench::RunEventsFor(3000, [&] { return shownAt > 0; }))
        bench::Broken(QStringLiteral("no value shown; monitor: %1").arg(w.MonitorText()));
    QObject::disconnect(conn);
    return shownAt - clicked;
}

// COM1 the serial link, COM2 the link over TCP: in turns of ten reads each. Prints "trip LINK MS".
int Child(int count) {
    tk86::SetUpApplication();
    tk86::SetMessageHook([](const QString& text, tk86::MsgIcon, const QString&) {
        bench::Broken(QStringLiteral("message box: ") + text);
    });
    frmMain w;
    w.show();
    bench::RunEventsFor(300);
    constexpr int Turn = 10;
    for (int done = 0; done < count; done += Turn)
        for (const int port : {1, 2}) {
            OpenPort(w, port);
            bench::RunEventsFor(200); // the connection made, the line settled
            for (int i = done; i < std::min(count, done + Turn); ++i)
                std::printf("trip %d %f\n", port, RoundTrip(w, i));
        }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QApplication app(argc, argv);
    const int runs = quick ? 1 : 4, perRun = quick ? 3 : 50;
    if (argc > 1 && std::string(argv[1]) == "--child") return Child(perRun);

    tk86::SimProcess serial, tcp;
    if (!serial.Start({QStringLiteral("--baud"), QString::number(Rate)}) ||
        !tcp.Start({QStringLiteral("--baud"), QString::number(Rate), QStringLiteral("--tcp"),
                    QStringLiteral("127.0.0.1:0")}))
        bench::Broken(QStringLiteral("tk86-sim did not start (") + tk86::SimProcess::ProgramPath() +
                      QLatin1Char(')'));
    qputenv("TK86_PORTS", (serial.DevicePath() + QLatin1Char(',') + tcp.DevicePath()).toUtf8());

    std::map<int, std::vector<double>> trips;
    for (int r = 0; r < runs; ++r) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--child")};
        if (quick) args << QStringLiteral("--quick");
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            bench::Broken(QStringLiteral("gateway run %1 failed").arg(r + 1));
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "trip")
                trips[parts[1].toInt()].push_back(parts[2].toDouble());
        }
    }

    const auto onLine = bench::SpreadOf(trips[1]);
    const auto overTcp = bench::SpreadOf(trips[2]);
    const bool met = overTcp.median <= onLine.median + MedianMarginMs;
    bench::Row(QStringLiteral("Round trip at %1 bit/s through RTU over TCP (127.0.0.1), %2 reads")
                   .arg(Rate)
                   .arg(trips[2].size()),
               bench::Show(overTcp, 1, QStringLiteral("ms"), trips[2].size(), QStringLiteral("reads")) +
                   QStringLiteral("; serial link ") +
                   bench::Show(onLine, 1, QStringLiteral("ms"), trips[1].size(), QStringLiteral("reads")),
               QStringLiteral("median within %1 ms of the serial link's").arg(bench::Num(MedianMarginMs, 0)),
               met);
    return 0;
}
