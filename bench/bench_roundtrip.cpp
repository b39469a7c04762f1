// The round trip of one temperature read in the window against tk86-sim, at 9600 and 115200 bit/s:
// click on Command8 to the value shown in CH1, against the schedule the line and the timers set.
// The reads are made in several runs, each in a fresh process that also measures the window's peak
// resident memory next to CuteCom started on the same pseudo-terminal and measured the same way.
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
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <map>

namespace {

constexpr int RequestBytes = 8;         // 01 03 00 28 00 01 and the trailer
constexpr int ReplyBytes = 7;           // 01 03 02, two value bytes and the trailer
constexpr double BitsPerCharacter = 10; // 8 data bits, no parity, 1 stop bit
constexpr double PollMs = 50;
constexpr double AnnounceMs = 150; // the third poll after the last that read bytes
constexpr double ReplyTimerMs = 300;
constexpr int Rates[] = {9600, 115200};

struct Schedule {
    double fixedMs; // line, the sim's turnaround, the announcement and Timer1
    double median() const { return fixedMs + PollMs / 2; }
    double max() const { return fixedMs + PollMs; }
};

Schedule ScheduleAt(int rate) {
    const double charMicros = BitsPerCharacter * 1e6 / rate;
    const double line = (RequestBytes + ReplyBytes) * charMicros / 1000.0;
    const double sim = static_cast<double>(tk86::sim::Framer::GapMicros(charMicros) +
                                           tk86::sim::Framer::TurnaroundMicros(charMicros)) /
                       1000.0;
    return {line + sim + AnnounceMs + ReplyTimerMs};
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

// CuteCom on the same device, with a session that names it, its Open button pressed once its window
// is up (CuteCom has no setting that opens the device at start); its peak memory after it has settled.
// The session asks for hardware flow control: with any other CuteCom sets DTR and RTS on opening, which
// a pseudo-terminal refuses, and CuteCom then closes the device again. A pseudo-terminal has no flow
// control lines, so the setting changes nothing on the line.
QString CuteComPeak(const QString& device, int rate, int settleMs, long& peakKb, long& anonKb) {
    const QString program = QStandardPaths::findExecutable(QStringLiteral("cutecom"));
    if (program.isEmpty()) return QStringLiteral("cutecom not installed (scripts/setup installs it)");
    const QString clicker = QCoreApplication::applicationDirPath() + QStringLiteral("/libtk86_peerclick.so");
    if (!QFileInfo::exists(clicker)) return QStringLiteral("libtk86_peerclick.so not built");
    QTemporaryDir home;
    QDir(home.path()).mkpath(QStringLiteral("cfg/CuteCom"));
    QFile conf(home.filePath(QStringLiteral("cfg/CuteCom/CuteCom5.conf")));
    if (!conf.open(QIODevice::WriteOnly)) return QStringLiteral("cannot write CuteCom's settings");
    conf.write(QStringLiteral("[sessions]\n1\\BaudRate=%1\n1\\DataBits=8\n1\\Device=%2\n1\\FlowControl=1\n"
                              "1\\OpenMode=3\n1\\Parity=0\n1\\StopBits=1\n1\\name=Default\nsize=1\n")
                   .arg(rate)
                   .arg(device)
                   .toUtf8());
    conf.close();
    QProcess cc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("cfg")));
    env.insert(QStringLiteral("HOME"), home.path());
    env.insert(QStringLiteral("LD_PRELOAD"), clicker);
    env.insert(QStringLiteral("TK86_PEER_CLICK"), QStringLiteral("m_bt_open"));
    cc.setProcessEnvironment(env);
    cc.start(program, {QStringLiteral("--session"), QStringLiteral("Default")});
    if (!cc.waitForStarted(5000)) return QStringLiteral("cutecom did not start");
    bench::RunEventsFor(settleMs);
    peakKb = bench::PeakRssKb(static_cast<pid_t>(cc.processId()));
    anonKb = bench::AnonRssKb(static_cast<pid_t>(cc.processId()));
    bool opened = false;
    const QDir fds(QStringLiteral("/proc/%1/fd").arg(cc.processId()));
    for (const QFileInfo& fd : fds.entryInfoList(QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == device) opened = true;
    cc.terminate();
    if (!cc.waitForFinished(3000)) cc.kill();
    cc.waitForFinished(3000);
    return opened ? QString() : QStringLiteral("port not opened");
}

// One run in a fresh process that holds the window alone, like CuteCom's: the reads at both rates
// against the simulators the parent runs (their devices in TK86_PORTS), the window's peak memory,
// then CuteCom's on the same terminal. Prints "trip RATE MS" per read and "KEY KB" for the memory.
int Child(int count, bool quick) {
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
    std::printf("peak %ld\nanon %ld\n", bench::PeakRssKb(), bench::AnonRssKb());
    long peer = -1, peerAnon = -1;
    const QString note = CuteComPeak(paths[1], Rates[1], quick ? 1500 : 3000, peer, peerAnon);
    std::printf("peer %ld\npeeranon %ld\n", peer, peerAnon);
    if (!note.isEmpty()) std::printf("note %s\n", note.toUtf8().constData());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    bench::IsolateSettings();
    const bool quick = bench::Quick(argc, argv);
    QApplication app(argc, argv);
    // Several runs of a quarter of the reads each, so that the memory figures have a spread too.
    const int runs = quick ? 1 : 4, perRun = quick ? 3 : 50;
    if (argc > 1 && std::string(argv[1]) == "--child") return Child(perRun, quick);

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
    std::vector<double> mine, mineAnon, peer, peerAnon;
    QStringList notes;
    int lower = 0;
    for (int r = 0; r < runs; ++r) {
        QProcess child;
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QStringList args{QStringLiteral("--child")};
        if (quick) args << QStringLiteral("--quick");
        child.start(QCoreApplication::applicationFilePath(), args);
        if (!child.waitForFinished(600000) || child.exitStatus() != QProcess::NormalExit ||
            child.exitCode() != 0)
            bench::Broken(QStringLiteral("round-trip run %1 failed").arg(r + 1));
        QMap<QString, double> v;
        for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> parts = line.split(' ');
            if (parts.size() == 3 && parts[0] == "trip")
                trips[parts[1].toInt()].push_back(parts[2].toDouble());
            else if (parts.size() >= 2 && parts[0] == "note")
                notes << QString::fromUtf8(line.mid(5));
            else if (parts.size() == 2)
                v[QString::fromLatin1(parts[0])] = parts[1].toDouble();
        }
        mine.push_back(v.value(QStringLiteral("peak")));
        mineAnon.push_back(v.value(QStringLiteral("anon")));
        if (v.value(QStringLiteral("peer"), -1) >= 0) {
            peer.push_back(v.value(QStringLiteral("peer")));
            peerAnon.push_back(v.value(QStringLiteral("peeranon")));
            if (mine.back() <= peer.back()) ++lower;
        }
    }

    for (const int rate : Rates) {
        const auto s = bench::SpreadOf(trips[rate]);
        const Schedule plan = ScheduleAt(rate);
        const bool met = std::abs(s.median - plan.median()) <= 20 && s.max - plan.max() <= 60;
        bench::Row(QStringLiteral("Round trip at %1 bit/s, %2 reads").arg(rate).arg(trips[rate].size()),
                   bench::Show(s, 1, QStringLiteral("ms"), trips[rate].size(), QStringLiteral("reads")),
                   QStringLiteral("schedule %1 ms median, %2 ms max: median within 20 ms, max within 60 ms")
                       .arg(bench::Num(plan.median(), 1), bench::Num(plan.max(), 1)),
                   met);
    }

    const auto mb = [](std::vector<double> kb) {
        for (double& k : kb)
            k /= 1024.0;
        return bench::SpreadOf(kb);
    };
    const QString ours = bench::Show(mb(mine), 1, QStringLiteral("MB"), mine.size());
    if (peer.size() != mine.size()) {
        bench::Row(QStringLiteral("Memory: peak resident, round-trip run"),
                   ours + QStringLiteral("; CuteCom not measured"), QStringLiteral("at most CuteCom's"),
                   QStringLiteral("not measured"));
        std::fprintf(stderr, "CuteCom not measured: %s\n",
                     notes.join(QStringLiteral("; ")).toUtf8().constData());
        return 0;
    }
    notes.removeDuplicates();
    const auto m = mb(mine), p = mb(peer);
    bench::Row(
        QStringLiteral("Memory: peak resident, round-trip run"),
        QStringLiteral("%1, anonymous %2 MB; CuteCom %3, anonymous %4 MB%5; ours lower in %6 of %7 runs")
            .arg(ours, bench::Num(mb(mineAnon).median, 1),
                 bench::Show(p, 1, QStringLiteral("MB"), peer.size()), bench::Num(mb(peerAnon).median, 1),
                 notes.isEmpty() ? QString() : QStringLiteral(", ") + notes.join(QStringLiteral(", ")))
            .arg(lower)
            .arg(peer.size()),
        QStringLiteral("median at most CuteCom's"), m.median <= p.median);
    return 0;
}
