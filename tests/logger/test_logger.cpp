// SPDX-License-Identifier: GPL-3.0-or-later
// The data logger window on the fake line and virtual time: when its cycles run and what they send,
// the rows they write (faults and missed replies as empty cells), cycles that wait or are skipped,
// the user's own presses between cycles, and how logging ends.
#include "app/logger/csvfile.h"
#include "app/logger/frmLogger.h"
#include "app/logger/trendchart.h"
#include "app/window/frmMain.h"
#include "codec/hexframe.h"
#include "device/replies.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "tests/support/session.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <chrono>
#include <csignal>
#include <cstring>
#include <memory>
#include <sys/resource.h>
#include <sys/stat.h>

namespace {

constexpr int Port = 1;
using Clock = std::chrono::system_clock;
// 2026-06-01 10:00:00 UTC: the rows' time stamps are this plus virtual time.
const Clock::time_point Base = Clock::time_point(std::chrono::seconds(1780308000));

// Two bytes of a register value, as hex text.
QString Word(int v) {
    return QStringLiteral("%1 %2")
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

tk86::ByteArray Frame(const QString& text) {
    return tk86::CompleteFrame(text.toStdString()).value();
}

} // namespace

class TestLogger : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;
    frmLogger* log_ = nullptr;
    QTemporaryDir dir_;
    QString path_;

    // The module the responder plays.
    std::array<int, 4> channels_{};
    int internal_ = 0;
    bool muteTemps_ = false, muteInternal_ = false;
    QSet<int> silent_;    // stations that do not answer
    QList<int> stations_; // the station each read went to
    // What was written: the register each read asked for (0x28 temps, 0x20 internal, ...).
    QList<int> asked_;

    void Click(const char* name) { tests::Ctl<QPushButton>(w_, name)->click(); }
    QString Text(const char* name) { return tests::Ctl<QLineEdit>(w_, name)->text(); }
    QString Stats() { return tests::Ctl<QLabel>(w_, "logStats")->text(); }
    QStringList Lines() {
        QFile f(path_);
        if (!f.open(QIODevice::ReadOnly)) return {};
        QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
        if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
        return lines;
    }
    // The value cells of each row.
    QStringList Cells(int row) {
        QStringList c = Lines().value(row + 1).split(QLatin1Char(','));
        c.removeFirst();
        return c;
    }
    void Start(int interval, const QString& stations = QString()) {
        tests::Ctl<QLineEdit>(w_, "logStations")->setText(stations);
        tests::Ctl<QSpinBox>(w_, "logInterval")->setValue(interval);
        tests::Ctl<QLineEdit>(w_, "logFile")->setText(path_);
        Click("logStart");
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        w_ = fx_->MakeWindow();
        channels_ = {253, -100, 0, 1005};
        internal_ = 302;
        muteTemps_ = muteInternal_ = false;
        silent_.clear();
        stations_.clear();
        asked_.clear();
        fx_->lib.SetResponder(Port, [this](const tk86::ByteArray& written, int) {
            std::optional<tk86::FakeSerialLib::Reply> none;
            if (written.size() < 8 || written[1] != 0x03) return none;
            asked_.append(written[3]);
            stations_.append(written[0]);
            if (silent_.contains(written[0])) return none;
            // Each station answers as itself, its channels a degree above the station before's.
            const QString from = QStringLiteral("%1").arg(written[0], 2, 16, QLatin1Char('0'));
            const int lift = (written[0] - 1) * 10;
            QString text;
            if (written[3] == 0x28 && !muteTemps_) {
                text = from + QStringLiteral(" 03 08");
                for (int v : channels_)
                    text += QLatin1Char(' ') + Word(v + lift);
            } else if (written[3] == 0x20 && !muteInternal_) {
                text = from + QStringLiteral(" 03 02 ") + Word(internal_ + lift);
            } else if (written[3] == 0x21) {
                text = QStringLiteral("01 03 02 12 34");
            } else {
                return none;
            }
            return std::optional<tk86::FakeSerialLib::Reply>(tk86::FakeSerialLib::Reply{Frame(text), 20, {}});
        });
        tests::Set(w_, "ComboPort#0;Combt#5;Slaveaddr=1");
        Click("cmdOpenPort");
        tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
        log_ = tests::Ctl<frmLogger>(w_, "frmLogger");
        QVERIFY(log_->isVisible());
        auto* clock = &fx_->clock;
        log_->Cycle().SetWallClock([clock] { return Base + std::chrono::milliseconds(clock->Now()); });
        path_ = dir_.filePath(QStringLiteral("%1.csv").arg(QTest::currentTestFunction()));
        QFile::remove(path_);
    }
    void cleanup() {
        tk86::SetSaveFileHook({});
        fx_.reset();
    }

    // The stations to log: empty, the window's station address as typed (and today's header);
    // a list, a row per station per cycle with the station column, each read sent to its station
    // while Slaveaddr keeps what the user typed. The list is remembered.
    void stations_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QList<int>>("sentTo");
        QTest::newRow("the window's station")
            << QString()
            << QStringList{"time,CH1,CH2,CH3,CH4,device_temp",
                           "2026-06-01T10:00:00.000+00:00,25.3,-10,0,100.5,30.2"}
            << QList<int>{1, 1};
        QTest::newRow("one station") << QStringLiteral("2")
                                     << QStringList{"time,CH1,CH2,CH3,CH4,device_temp",
                                                    "2026-06-01T10:00:00.000+00:00,26.3,-9,1,101.5,31.2"}
                                     << QList<int>{2, 2};
        QTest::newRow("several") << QStringLiteral(" 3, 1-2")
                                 << QStringList{"time,station,CH1,CH2,CH3,CH4,device_temp",
                                                "2026-06-01T10:00:00.000+00:00,3,27.3,-8,2,102.5,32.2",
                                                "2026-06-01T10:00:ss.mmm+00:00,1,25.3,-10,0,100.5,30.2",
                                                "2026-06-01T10:00:ss.mmm+00:00,2,26.3,-9,1,101.5,31.2"}
                                 << QList<int>{3, 3, 1, 1, 2, 2};
    }
    void stations() {
        QFETCH(QString, typed);
        QFETCH(QStringList, lines);
        QFETCH(QList<int>, sentTo);
        qputenv("TZ", "UTC0");
        tzset();
        QVERIFY(tests::Ctl<QLineEdit>(w_, "logStations")->text().isEmpty());
        Start(5, typed);
        QVERIFY(log_->Logging());
        fx_->clock.Advance(4000);
        QStringList got = Lines();
        // The later rows are stamped as their own first read goes out.
        for (int i = 2; i < got.size(); ++i)
            got[i].replace(17, 6, QStringLiteral("ss.mmm"));
        QCOMPARE(got, lines);
        QCOMPARE(stations_, sentTo);
        QCOMPARE(Text("Slaveaddr"), QStringLiteral("1"));
        QCOMPARE(tests::TestSession::Setting(QStringLiteral("LogStations")), typed.trimmed());
        qunsetenv("TZ");
        tzset();
    }

    // A station that does not answer among good ones: its row has empty cells, its reads count as
    // missed, the others are logged.
    void failingStation() {
        silent_ = {2};
        Start(5, QStringLiteral("1-3"));
        fx_->clock.Advance(4500);
        const QStringList lines = Lines();
        QCOMPARE(lines.size(), 4);
        QVERIFY(lines[1].contains(QStringLiteral(",1,25.3,")));
        QCOMPARE(lines[2].mid(29), QStringLiteral(",2,,,,,"));
        QVERIFY(lines[3].contains(QStringLiteral(",3,27.3,")));
        QVERIFY(Stats().startsWith(QStringLiteral("周期: 1  缺失应答: 2  跳过: 0")));
        // The chart shows one station at a time (the first at the start), or one series of each.
        auto* station = tests::Ctl<QComboBox>(w_, "logStation");
        QVERIFY(!station->isHidden());
        QCOMPARE(station->count(), 3 + 5);
        auto* chart = tests::Ctl<tk86::logger::TrendChart>(w_, "logChart");
        QCOMPARE(chart->PointCount(), std::size_t{1});
        QCOMPARE(chart->LegendText(0), QStringLiteral("CH1 25.3"));
        station->setCurrentIndex(3);
        emit station->activated(3);
        QCOMPARE(chart->LegendText(0), QStringLiteral("站 1 25.3"));
        QCOMPARE(chart->LegendText(2), QStringLiteral("站 3 27.3"));
    }

    // A list that is none is refused with the parser's reason, in the window's language, and
    // logging does not start.
    void badStations_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("said");
        QTest::newRow("twice") << QStringLiteral("1-5,3") << QStringLiteral("站列表 '1-5,3' 有误: 站 3 重复");
        QTest::newRow("broadcast") << QStringLiteral("0")
                                   << QStringLiteral("站列表 '0' 有误: '0': 0 是广播地址, 不是站");
        QTest::newRow("downward") << QStringLiteral("8-5")
                                  << QStringLiteral("站列表 '8-5' 有误: 范围 '8-5' 是降序的 (请从小到大写)");
        QTest::newRow("empty item") << QStringLiteral("1,,2")
                                    << QStringLiteral("站列表 '1,,2' 有误: 逗号之间为空");
    }
    void badStations() {
        QFETCH(QString, typed);
        QFETCH(QString, said);
        Start(2, typed);
        QVERIFY(!log_->Logging());
        QCOMPARE(fx_->Texts(), QStringList{said});
        QVERIFY(Stats().endsWith(said));
        QVERIFY(asked_.isEmpty());
        QVERIFY(!QFile::exists(path_));
    }

    // Reads that cannot fit the interval (two of about 0.5 s a station) are said when logging
    // starts; the cycles that fall due meanwhile are skipped and counted.
    void cycleCannotFit() {
        Start(1, QStringLiteral("1-4"));
        QVERIFY(Stats().contains(QStringLiteral("4 个站的读取约需 4 秒, 长于间隔: 周期将被跳过")));
        fx_->clock.Advance(10000);
        QVERIFY(log_->Cycle().Stats().skipped > 0);
        QVERIFY(Lines().size() > 4);
    }

    // A log with the other header is not appended to: the logger asks to log beside it instead.
    void otherHeader_data() {
        QTest::addColumn<bool>("accept");
        QTest::newRow("accepted") << true;
        QTest::newRow("declined") << false;
    }
    void otherHeader() {
        QFETCH(bool, accept);
        const QByteArray old = "time,CH1,CH2,CH3,CH4,device_temp\n2026-01-01T00:00:00.000+00:00,1,2,3,4,5\n";
        QFile f(path_);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write(old) == old.size());
        f.close();
        const QString beside = QString(path_).replace(QStringLiteral(".csv"), QStringLiteral("-2.csv"));
        QFile::remove(beside);
        QStringList asked;
        tk86::SetQuestionHook([&](const QString& text, const QString&, const QString&, bool*) {
            asked << text;
            return accept;
        });
        Start(5, QStringLiteral("1,2"));
        tk86::SetQuestionHook({});
        QCOMPARE(asked.size(), 1);
        QVERIFY(asked[0].contains(beside));
        QFile back(path_);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), old);
        QCOMPARE(log_->Logging(), accept);
        if (accept) {
            QCOMPARE(tests::Ctl<QLineEdit>(w_, "logFile")->text(), beside);
            fx_->clock.Advance(2000);
            Click("logStop");
            QFile made(beside);
            QVERIFY(made.open(QIODevice::ReadOnly));
            QVERIFY(made.readAll().startsWith("time,station,CH1,CH2,CH3,CH4,device_temp\n"));
        } else {
            QCOMPARE(fx_->Texts().size(), 1);
            QVERIFY(fx_->Texts()[0].contains(QStringLiteral("表头与本次记录的列不同")));
        }
        QFile::remove(beside);
    }

    // A cycle at the start and one every interval: Command12's read, then Command37's, then the row
    // with the values shown, in tenths, stamped with the cycle's start.
    void cycleTiming() {
        qputenv("TZ", "UTC0");
        tzset();
        Start(2);
        QVERIFY(log_->Logging());
        fx_->clock.Advance(9000); // cycles at 0, 2, 4, 6 and 8 s
        const QStringList lines = Lines();
        QCOMPARE(lines.size(), 6);
        QCOMPARE(lines[0], QStringLiteral("time,CH1,CH2,CH3,CH4,device_temp"));
        QCOMPARE(lines[1], QStringLiteral("2026-06-01T10:00:00.000+00:00,25.3,-10,0,100.5,30.2"));
        QCOMPARE(lines[5].left(29), QStringLiteral("2026-06-01T10:00:08.000+00:00"));
        QCOMPARE(asked_, (QList<int>{0x28, 0x20, 0x28, 0x20, 0x28, 0x20, 0x28, 0x20, 0x28, 0x20}));
        QCOMPARE(Stats(), QStringLiteral("周期: 5  缺失应答: 0  跳过: 0  记录中"));
        // The window's fields and monitor show the reads as for a click.
        QCOMPARE(Text("CH1"), QStringLiteral("25.3"));
        QCOMPARE(Text("CH4"), QStringLiteral("100.5"));
        QCOMPARE(Text("device_Temp"), QStringLiteral("30.2"));
        QVERIFY(w_->MonitorText().contains(QStringLiteral("发送: \r\n01 03 00 20 00 01")));
        QCOMPARE(tests::Ctl<QPushButton>(w_, "logStart")->isEnabled(), false);
        Click("logStop");
        QVERIFY(!log_->Logging());
        fx_->clock.Advance(5000);
        QCOMPARE(Lines().size(), 6);
        QVERIFY(Stats().endsWith(QStringLiteral("已停止")));
        qunsetenv("TZ");
        tzset();
    }

    // A sensor fault and a missed reply are empty cells; the internal temperature has no fault value.
    void emptyCells_data() {
        QTest::addColumn<int>("ch2");
        QTest::addColumn<int>("internal");
        QTest::addColumn<bool>("muteTemps");
        QTest::addColumn<bool>("muteInternal");
        QTest::addColumn<QString>("cells");
        QTest::addColumn<int>("missed");
        QTest::newRow("fault in CH2") << -2048 << 302 << false << false << "25.3,,0,100.5,30.2" << 0;
        QTest::newRow("internal -2048 is a value")
            << 5 << -2048 << false << false << "25.3,0.5,0,100.5,-204.8" << 0;
        QTest::newRow("no reply to the channels") << 5 << 302 << true << false << ",,,,30.2" << 1;
        QTest::newRow("no reply to the internal read")
            << 5 << 302 << false << true << "25.3,0.5,0,100.5," << 1;
        QTest::newRow("no reply at all") << 5 << 302 << true << true << ",,,," << 2;
    }
    void emptyCells() {
        QFETCH(int, ch2);
        QFETCH(int, internal);
        QFETCH(bool, muteTemps);
        QFETCH(bool, muteInternal);
        QFETCH(QString, cells);
        QFETCH(int, missed);
        channels_[1] = ch2;
        internal_ = internal;
        muteTemps_ = muteTemps;
        muteInternal_ = muteInternal;
        Start(5);
        fx_->clock.Advance(4000);
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Cells(0).join(QLatin1Char(',')), cells);
        QCOMPARE(log_->Cycle().Stats().missed, missed);
        QVERIFY(log_->Logging());
        // Logging carries on once the module answers again.
        muteTemps_ = muteInternal_ = false;
        fx_->clock.Advance(5000);
        QCOMPARE(Lines().size(), 3);
        QCOMPARE(Cells(1).value(0), QStringLiteral("25.3"));
    }

    // A silent module: each read waits for its missed reply (about a second), so at 1 s a cycle that
    // falls due waits, and one that is still waiting when the next falls due is skipped. Requests
    // never overlap: every read goes out after the one before got its outcome.
    void skipping() {
        muteTemps_ = muteInternal_ = true;
        int outcomes = 0, sentWhileBusy = 0;
        connect(w_, &frmMain::ReplyHandled, this, [&] { ++outcomes; });
        Start(1);
        fx_->clock.Advance(20000);
        for (int i = 0; i < asked_.size(); ++i)
            if (i > outcomes) ++sentWhileBusy;
        QCOMPARE(sentWhileBusy, 0);
        const auto& s = log_->Cycle().Stats();
        QVERIFY2(s.cycles >= 8 && s.cycles <= 10, qPrintable(Stats()));
        QVERIFY2(s.skipped >= 8, qPrintable(Stats()));
        // Both reads of every row missed, and perhaps the first of the cycle under way.
        QVERIFY(s.missed == 2 * s.cycles || s.missed == 2 * s.cycles + 1);
        // 21 ticks (0 to 20 s): each ran, was skipped, or waits now.
        QVERIFY(s.cycles + s.skipped >= 19 && s.cycles + s.skipped <= 21);
        QCOMPARE(Lines().size(), s.cycles + 1);
    }

    // A cycle that falls due while the user's own read awaits its reply starts once it is answered.
    void waitsForTheUsersRead() {
        Start(2);
        fx_->clock.Advance(1800);
        QCOMPARE(Lines().size(), 2);
        Click("Command29"); // answered about half a second later
        fx_->clock.Advance(300);
        QCOMPARE(asked_, (QList<int>{0x28, 0x20, 0x21}));
        fx_->clock.Advance(1400);
        QCOMPARE(asked_, (QList<int>{0x28, 0x20, 0x21, 0x28, 0x20}));
        QCOMPARE(log_->Cycle().Stats().skipped, 0);
        QCOMPARE(Lines().size(), 3);
    }

    // A button pressed while a cycle's read awaits its reply goes out when the cycle ends; its reply
    // fills its own field and is not logged.
    void pressBetweenCycles() {
        Start(3);
        fx_->clock.Advance(100); // Command12's read awaits its reply
        QCOMPARE(asked_, QList<int>{0x28});
        tests::Set(w_, "random_ID=0");
        Click("Command29");
        QCOMPARE(asked_, QList<int>{0x28});
        fx_->clock.Advance(2000);
        QCOMPARE(asked_, (QList<int>{0x28, 0x20, 0x21}));
        QCOMPARE(Text("random_ID"), QStringLiteral("4660"));
        QCOMPARE(Text("CH1"), QStringLiteral("25.3"));
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Cells(0).join(QLatin1Char(',')), QStringLiteral("25.3,-10,0,100.5,30.2"));
        fx_->clock.Advance(2000);
        QCOMPARE(Lines().size(), 3);
        QCOMPARE(log_->Cycle().Stats().missed, 0);
    }

    // The port closed or the adapter gone ends logging, with the reason in logStats and the status
    // bar; the rows so far stay.
    void endsWithThePort_data() {
        QTest::addColumn<bool>("vanish");
        QTest::addColumn<QString>("reason");
        QTest::newRow("port closed") << false << QStringLiteral("串口已关闭");
        QTest::newRow("adapter gone") << true << QStringLiteral("设备已断开 (发送失败)");
    }
    void endsWithThePort() {
        QFETCH(bool, vanish);
        QFETCH(QString, reason);
        Start(2);
        fx_->clock.Advance(2100); // the second cycle's first read awaits its reply
        if (vanish)
            fx_->lib.RemovePort(Port);
        else
            Click("cmdClosePort");
        QVERIFY(fx_->clock.AdvanceUntil([this] { return !log_->Logging(); }, 3000));
        QCOMPARE(tests::Ctl<QLabel>(w_, "statusOutcome")->text(),
                 QStringLiteral("数据记录已停止: ") + reason);
        fx_->clock.Advance(3000);
        QVERIFY2(Stats().endsWith(reason), qPrintable(Stats()));
        QCOMPARE(Lines().size(), 2);
        QVERIFY(tests::Ctl<QPushButton>(w_, "logStart")->isEnabled());
    }

    // A file that cannot be opened, or a write that fails mid-run: a message, no crash, rows kept.
    void unwritableFile() {
        tests::Ctl<QSpinBox>(w_, "logInterval")->setValue(1);
        tests::Ctl<QLineEdit>(w_, "logFile")->setText(dir_.filePath(QStringLiteral("missing/dir/x.csv")));
        Click("logStart");
        QVERIFY(!log_->Logging());
        QCOMPARE(fx_->messages.size(), 1);
        QVERIFY(fx_->messages[0].text.startsWith(QStringLiteral("文件写入失败: ")));
        QVERIFY(Stats().contains(QStringLiteral("文件写入失败")));
        // Logging never ran, so nothing says it stopped.
        QVERIFY(
            tests::Ctl<QLabel>(w_, "statusOutcome")->text().startsWith(QStringLiteral("数据记录未开始: ")));
    }
    // A full disk mid-run (a file size limit cuts the write as a full disk does): the part of the
    // row that got in is undone, the row is neither counted nor drawn, and while the box is up the
    // window already shows that logging stopped.
    void writeFailsMidRun_data() {
        QTest::addColumn<int>("room"); // bytes of the row that fit
        QTest::newRow("no room") << 0;
        QTest::newRow("part of a row") << 10;
    }
    void writeFailsMidRun() {
        QFETCH(int, room);
        Start(2);
        fx_->clock.Advance(1500);
        QCOMPARE(Lines().size(), 2);
        const QByteArray before = [this] {
            QFile f(path_);
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        bool loggingAtBox = true, startAtBox = false;
        QString statsAtBox;
        fx_->onMessage = [&] {
            loggingAtBox = log_->Logging();
            startAtBox = tests::Ctl<QPushButton>(w_, "logStart")->isEnabled();
            statsAtBox = Stats();
        };
        const auto handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit old{};
        getrlimit(RLIMIT_FSIZE, &old);
        rlimit small = old;
        small.rlim_cur = static_cast<rlim_t>(before.size() + room);
        setrlimit(RLIMIT_FSIZE, &small);
        fx_->clock.Advance(2000);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, handler);
        fx_->onMessage = {};
        QVERIFY(!log_->Logging());
        QCOMPARE(fx_->messages.size(), 1);
        QCOMPARE(fx_->messages[0].text, QStringLiteral("文件写入失败: ") + path_ + QStringLiteral(": ") +
                                            QString::fromLocal8Bit(strerror(EFBIG)));
        QVERIFY(!loggingAtBox);
        QVERIFY(startAtBox);
        QVERIFY2(statsAtBox.startsWith(QStringLiteral("周期: 1  ")) &&
                     statsAtBox.contains(QStringLiteral("文件写入失败")),
                 qPrintable(statsAtBox));
        QFile f(path_);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(f.readAll(), before);
        QCOMPARE(log_->Cycle().Stats().cycles, 1);
        QCOMPARE(tests::Ctl<tk86::logger::TrendChart>(w_, "logChart")->PointCount(), std::size_t{1});
    }

    // Why a file is refused, naming it: its kind, checked before it is opened, or another writer.
    void fileRefusedWithTheReason_data() {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("reason");
        QTest::newRow("named pipe") << "fifo" << QStringLiteral("是命名管道, 不是普通文件");
        QTest::newRow("device") << "device" << QStringLiteral("是设备, 不是普通文件");
        QTest::newRow("folder") << "folder" << QStringLiteral("是文件夹");
        QTest::newRow("second writer") << "locked"
                                       << QStringLiteral("另一个程序正在记录到此文件 (test_logger, pid %1)")
                                              .arg(QCoreApplication::applicationPid());
    }
    void fileRefusedWithTheReason() {
        QFETCH(QString, kind);
        QFETCH(QString, reason);
        tk86::logger::CsvFile other;
        if (kind == "fifo") {
            QVERIFY(::mkfifo(QFile::encodeName(path_).constData(), 0600) == 0);
        } else if (kind == "device") {
            QVERIFY(QFile::link(QStringLiteral("/dev/null"), path_));
        } else if (kind == "folder") {
            QVERIFY(QDir().mkdir(path_));
        } else {
            QVERIFY(other.Open(QFile::encodeName(path_).toStdString()).ok());
        }
        Start(2);
        QVERIFY(!log_->Logging());
        QCOMPARE(fx_->Texts(),
                 QStringList{QStringLiteral("文件写入失败: ") + path_ + QStringLiteral(": ") + reason});
        fx_->clock.Advance(3000);
        QVERIFY(asked_.isEmpty());
        if (kind == "folder") QDir(path_).removeRecursively();
    }

    // A line cut by a power cut is dropped before the run appends, and the logger says so once.
    void cutLineDropped() {
        const QByteArray old =
            "time,CH1,CH2,CH3,CH4,device_temp\n2026-01-01T00:00:00.000+00:00,1.0,2.0,3.0,4.0,5.0\n";
        const QByteArray cut = "2026-06-01T12:00:00.042+02:00,23.5,,350.8,249.5,3";
        {
            QFile f(path_);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(old + cut + QByteArray(3, '\0'));
        }
        Start(2);
        fx_->clock.Advance(3500);
        const QString said = QStringLiteral("已删除文件末尾不完整的一行 (%1 字节)").arg(cut.size() + 3);
        QVERIFY2(Stats().endsWith(QStringLiteral("记录中  ") + said), qPrintable(Stats()));
        QCOMPARE(Lines().size(), 4);
        QCOMPARE(Lines().mid(0, 2).join('\n').toUtf8() + '\n', old);
        QCOMPARE(Cells(1).join(QLatin1Char(',')), QStringLiteral("25.3,-10,0,100.5,30.2"));
        // Said for the run it concerns: the next run has nothing to drop.
        Click("logStop");
        Start(2);
        QVERIFY2(!Stats().contains(said), qPrintable(Stats()));
    }

    // The file deleted mid-run: the next row goes to a new file at the path, header first, and the
    // logger says so; a folder in its place ends logging with the reason.
    void fileGoneMidRun_data() {
        QTest::addColumn<bool>("folder");
        QTest::newRow("deleted") << false;
        QTest::newRow("replaced by a folder") << true;
    }
    void fileGoneMidRun() {
        QFETCH(bool, folder);
        Start(2);
        fx_->clock.Advance(1500);
        QVERIFY(QFile::remove(path_));
        if (folder) QVERIFY(QDir().mkdir(path_));
        fx_->clock.Advance(2000);
        if (folder) {
            QVERIFY(!log_->Logging());
            QCOMPARE(fx_->Texts(),
                     QStringList{QStringLiteral("文件写入失败: ") + path_ +
                                 QStringLiteral(": 文件已被删除、改名或替换, 无法在原路径继续: 是文件夹")});
            QCOMPARE(log_->Cycle().Stats().cycles, 1);
            QDir(path_).removeRecursively();
            return;
        }
        QVERIFY(log_->Logging());
        QVERIFY2(Stats().endsWith(QStringLiteral("文件已被删除、改名或替换, 记录继续写入 ") + path_),
                 qPrintable(Stats()));
        QCOMPARE(Lines().size(), 2);
        QCOMPARE(Lines().value(0), QStringLiteral("time,CH1,CH2,CH3,CH4,device_temp"));
        fx_->clock.Advance(2000);
        QCOMPARE(Lines().size(), 3);
        QCOMPARE(log_->Cycle().Stats().cycles, 3);
        QVERIFY(fx_->messages.isEmpty());
    }

    // The rows reach the disk within 10 s of being written, and at the stop.
    void syncsEvery10s() {
        Start(1);
        fx_->clock.Advance(9900);
        QCOMPARE(log_->File().SyncCount(), std::size_t{0});
        fx_->clock.Advance(100);
        QCOMPARE(log_->File().SyncCount(), std::size_t{1});
        fx_->clock.Advance(10000);
        QCOMPARE(log_->File().SyncCount(), std::size_t{2});
        fx_->clock.Advance(5000);
        Click("logStop");
        QCOMPARE(log_->File().SyncCount(), std::size_t{3});
        QCOMPARE(Lines().size(), 26); // the header and the rows of 0 to 24 s
    }

    // Interval and file are remembered; the browse button asks for a file to append to.
    void remembered() {
        tests::Ctl<QSpinBox>(w_, "logInterval")->setValue(7);
        QCOMPARE(tests::TestSession::Setting(QStringLiteral("LogInterval")), QStringLiteral("7"));
        tk86::SetSaveFileHook([this](const QString&, const QString&) { return path_; });
        Click("logBrowse");
        QCOMPARE(tests::Ctl<QLineEdit>(w_, "logFile")->text(), path_);
        QCOMPARE(tests::TestSession::Setting(QStringLiteral("LogFile")), path_);
        frmLogger again(*w_);
        QCOMPARE(again.findChild<QSpinBox*>(QStringLiteral("logInterval"))->value(), 7);
        QCOMPARE(again.findChild<QLineEdit*>(QStringLiteral("logFile"))->text(), path_);
    }
    void defaults() {
        const auto* interval = tests::Ctl<QSpinBox>(w_, "logInterval");
        QCOMPARE(interval->value(), 2);
        QCOMPARE(interval->minimum(), 1);
        QCOMPARE(interval->maximum(), 3600);
        QCOMPARE(w_->isEnabled(), true); // not modal
        QVERIFY(!log_->isModal());
    }

    // The logger follows the language chosen in the main window, and back.
    void followsTheLanguage() {
        auto* start = tests::Ctl<QPushButton>(w_, "logStart");
        QCOMPARE(start->text(), QStringLiteral("开始"));
        tests::Ctl<QAction>(w_, "actionLanguageEnglish")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QCOMPARE(log_->windowTitle(), QStringLiteral("Data logger"));
        QVERIFY(tests::Ctl<QLabel>(w_, "logStats")->text().startsWith(QStringLiteral("Cycles: 0")));
        tests::Ctl<QAction>(w_, "actionLanguageChinese")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(start->text(), QStringLiteral("开始"));
        QCOMPARE(log_->windowTitle(), QStringLiteral("数据记录"));
    }

    // Why logging ended is said again in the language chosen since, in the logger and in the status
    // bar.
    void endReasonFollowsTheLanguage() {
        Start(2);
        fx_->clock.Advance(100);
        Click("cmdClosePort");
        QVERIFY(Stats().endsWith(QStringLiteral("串口已关闭")));
        tests::Ctl<QAction>(w_, "actionLanguageEnglish")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        const QString english = QCoreApplication::translate("frmLogger", "串口已关闭");
        QVERIFY(english != QStringLiteral("串口已关闭"));
        QVERIFY2(Stats().endsWith(english), qPrintable(Stats()));
        QVERIFY2(tests::Ctl<QLabel>(w_, "statusOutcome")->text().endsWith(english),
                 qPrintable(tests::Ctl<QLabel>(w_, "statusOutcome")->text()));
        tests::Ctl<QAction>(w_, "actionLanguageChinese")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QVERIFY(Stats().endsWith(QStringLiteral("串口已关闭")));
    }

    // Escape closes the logger window as it closes a dialog, and so ends logging.
    void escapeCloses() {
        Start(2);
        fx_->clock.Advance(100);
        QTest::keyClick(log_, Qt::Key_Escape);
        QVERIFY(!log_->isVisible());
        QVERIFY(!log_->Logging());
        QVERIFY(Stats().endsWith(QStringLiteral("已停止")));
    }

    // A long status does not widen the window: it is shortened, and whole in its tooltip.
    void keepsItsWidth() {
        log_->resize(1, log_->height()); // as narrow as it goes
        QVERIFY(QTest::qWaitForWindowExposed(log_));
        const int width = log_->width();
        tests::Ctl<QLineEdit>(w_, "logFile")
            ->setText(dir_.filePath(QStringLiteral("missing/") + QString(300, u'x')));
        Click("logStart");
        QVERIFY(!log_->Logging());
        QCoreApplication::processEvents();
        QCOMPARE(log_->width(), width);
    }

    // The logger opens within the screen, clear of the main window's port panel where the screen
    // leaves room for it, and where it was left, at its size, the next time.
    void placeAndSize() {
        // Opened from the main window on the screen, as a user opens it.
        const auto openLogger = [this](bool forget) {
            w_ = fx_->Restart();
            w_->show();
            QVERIFY(QTest::qWaitForWindowExposed(w_));
            // A window manager frames it a moment later.
            if (QGuiApplication::platformName() == QLatin1String("xcb"))
                QTRY_VERIFY(w_->frameGeometry() != w_->geometry());
            // The logger of init() remembered its place as it closed.
            if (forget) tests::TestSession::Store(QStringLiteral("LoggerPosition"), QString());
            tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
            log_ = tests::Ctl<frmLogger>(w_, "frmLogger");
        };
        openLogger(true);
        const QRect available = log_->screen()->availableGeometry();
        QVERIFY(QTest::qWaitForWindowExposed(log_));
        const QRect frame = log_->frameGeometry();
        QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                           .arg(frame.x())
                                                           .arg(frame.y())
                                                           .arg(frame.width())
                                                           .arg(frame.height())));
        auto* panel = tests::Ctl<QWidget>(w_, "Frame1");
        const QRect panelRect(panel->mapToGlobal(QPoint()), panel->size());
        if (available.right() - panelRect.right() >= log_->minimumSizeHint().width() + 16)
            QVERIFY(!frame.intersects(panelRect));
        log_->resize(log_->minimumSizeHint().width() + 20, log_->minimumSizeHint().height() + 30);
        const QSize size = log_->size();
        log_->move(available.topLeft() + QPoint(5, 7));
        QTRY_COMPARE(log_->pos(), available.topLeft() + QPoint(5, 7));
        log_->close();
        QCOMPARE(tests::TestSession::Setting(QStringLiteral("LoggerSize")),
                 QStringLiteral("%1,%2").arg(size.width()).arg(size.height()));
        openLogger(false);
        QVERIFY(QTest::qWaitForWindowExposed(log_));
        QCOMPARE(log_->size(), size);
        QTRY_COMPARE(log_->pos(), available.topLeft() + QPoint(5, 7));
    }

    // Closing the logger window stops logging; the main window's buttons work as before.
    void closingStops() {
        Start(2);
        fx_->clock.Advance(100);
        log_->close();
        QVERIFY(!log_->Logging());
        fx_->clock.Advance(5000);
        QCOMPARE(asked_, QList<int>{0x28});
        Click("Command29");
        fx_->clock.Advance(1000);
        QCOMPARE(asked_, (QList<int>{0x28, 0x21}));
    }

    // The chart: a gap where a value is missing, the last value in the legend, a series hidden.
    void chart() {
        Start(2);
        fx_->clock.Advance(1500);
        channels_[0] = -2048;
        fx_->clock.Advance(2000);
        channels_[0] = 240;
        fx_->clock.Advance(2000);
        auto* chart = tests::Ctl<tk86::logger::TrendChart>(w_, "logChart");
        QCOMPARE(chart->PointCount(), std::size_t{3});
        QCOMPARE(chart->Pieces(0).size(), 2); // 25.3 | gap | 24.0
        QCOMPARE(chart->Pieces(1).size(), 1);
        QCOMPARE(chart->LegendText(0), QStringLiteral("CH1 24.0"));
        QCOMPARE(chart->LegendText(4), QStringLiteral("设备温度 30.2"));
        QVERIFY(chart->YRange().x() <= -10.0 && chart->YRange().y() >= 100.5);
        // A click on CH4's legend entry (the highest series) hides it, a second shows it again.
        const QRect ch4 = chart->LegendRect(3);
        QVERIFY(chart->rect().contains(ch4));
        QTest::mouseClick(chart, Qt::LeftButton, {}, ch4.center());
        QVERIFY(!chart->SeriesVisible(3));
        QVERIFY(chart->Pieces(3).isEmpty());
        QVERIFY(chart->YRange().y() < 100.5);
        QTest::mouseClick(chart, Qt::LeftButton, {}, chart->LegendRect(3).center());
        QCOMPARE(chart->Pieces(3).size(), 1);
    }

    // Started with the port closed, it ends at once and says why; nothing is sent, no box.
    void startWithThePortClosed() {
        Click("cmdClosePort");
        Start(2);
        QVERIFY(!log_->Logging());
        QVERIFY2(Stats().endsWith(QStringLiteral("串口已关闭")), qPrintable(Stats()));
        QCOMPARE(tests::Ctl<QLabel>(w_, "statusOutcome")->text(),
                 QStringLiteral("数据记录未开始: 串口已关闭"));
        fx_->clock.Advance(3000);
        QVERIFY(asked_.isEmpty());
        QVERIFY(fx_->messages.isEmpty());
        QCOMPARE(Lines(), QStringList{QStringLiteral("time,CH1,CH2,CH3,CH4,device_temp")});
    }

    // Closing the main window while a cycle awaits its reply ends logging with the rows kept.
    void mainWindowClosedWhileLogging() {
        Start(2);
        fx_->clock.Advance(2100);
        w_->close();
        fx_->clock.Advance(3000);
        QCOMPARE(Lines().size(), 2);
        QVERIFY(!tests::Find<frmLogger>(w_, "frmLogger"));
    }
};

QTEST_MAIN(TestLogger)
#include "test_logger.moc"
