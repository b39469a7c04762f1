// SPDX-License-Identifier: GPL-3.0-or-later
// The data logger on real time against tk86-sim: a minute of logging at 1 s, a module that has gone
// mute, a line of modules logged station by station, and the real program killed mid-run. Rows are checked
// against what the simulated module serves: its four sensors' levels (CH1 a PT100 at 23.5 ℃) drifting by at
// most 1.2, the internal temperature 30.0 ± 0.5.
#include "app/logger/frmLogger.h"
#include "app/window/frmMain.h"
#include "platform/settings.h"
#include "sim/simfixture.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <cmath>
#include <csignal>

namespace {

const QString Header = QStringLiteral("time,CH1,CH2,CH3,CH4,device_temp");

// A whole row: the time stamp and five cells, each empty or tenths.
const QRegularExpression& WholeRow() {
    static const QRegularExpression row(QStringLiteral(
        "^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d(,(-?\\d+(\\.\\d)?)?){5}$"));
    return row;
}

QStringList Lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

QString ToolPath() {
    const QString dir = qEnvironmentVariable("TK86_BIN");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin" : dir).filePath("tk86");
}

} // namespace

class TestE2ELogger : public QObject, tests::WindowDriver {
    Q_OBJECT
    tk86::SimProcess sim_, mute_, killed_, line_;
    tests::TestSession session_;
    QTemporaryDir dir_;
    frmLogger* log_ = nullptr;

    void StartLogging(const QString& path, int interval = 1, const QString& stations = QString()) {
        log_->findChild<QLineEdit*>(QStringLiteral("logStations"))->setText(stations);
        log_->findChild<QSpinBox*>(QStringLiteral("logInterval"))->setValue(interval);
        log_->findChild<QLineEdit*>(QStringLiteral("logFile"))->setText(path);
        QVERIFY(log_->StartLogging());
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(sim_.Start(), qPrintable(tk86::SimProcess::ProgramPath()));
        QVERIFY(mute_.Start({"--fault", "mute"}));
        QVERIFY(line_.Start({"--address", "1-3"}));
        qputenv("TK86_PORTS", (sim_.DevicePath() + QLatin1Char(',') + mute_.DevicePath() + QLatin1Char(',') +
                               line_.DevicePath())
                                  .toLocal8Bit());
        w = std::make_unique<frmMain>();
        Edit("Slaveaddr")->setText("1");
        w->findChild<QAction*>(QStringLiteral("actionDataLogger"))->trigger();
        log_ = w->findChild<frmLogger*>(QStringLiteral("frmLogger"));
        QVERIFY(log_);
    }
    void cleanupTestCase() {
        w.reset();
        sim_.Stop();
        mute_.Stop();
        line_.Stop();
        killed_.Stop();
    }

    // One row a second, each with the module's values, and the window's fields as they were read.
    void minuteAt1s() {
        QVERIFY(Open(1));
        const QString path = dir_.filePath(QStringLiteral("minute.csv"));
        StartLogging(path);
        QTest::qWait(60500);
        log_->StopLogging();
        const QStringList lines = Lines(path);
        QCOMPARE(lines.value(0), Header);
        const int rows = static_cast<int>(lines.size()) - 1;
        QVERIFY2(rows >= 59 && rows <= 61, qPrintable(QString::number(rows)));
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(WholeRow().match(lines[i]).hasMatch(), qPrintable(lines[i]));
            const QStringList cells = lines[i].split(QLatin1Char(','));
            // The module's sensors: PT100, PT1000, K and J, each drifting by at most 1.2.
            const double levels[] = {23.5, 24.1, 350.0, 250.0};
            for (int ch = 1; ch <= 4; ++ch) {
                const double v = cells[ch].toDouble();
                QVERIFY2(std::abs(v - levels[ch - 1]) <= 1.25, qPrintable(lines[i]));
            }
            const double internal = cells[5].toDouble();
            QVERIFY2(internal >= 29.5 && internal <= 30.5, qPrintable(lines[i]));
        }
        QCOMPARE(log_->Cycle().Stats().missed, 0);
        // Through the window's path: each read logged in the monitor.
        QVERIFY(Count(QStringLiteral("01 03 00 28 00 04 C4 01")) >= rows);
        QVERIFY(Count(QStringLiteral("01 03 00 20 00 01")) >= rows);
    }

    // A module that hears and never answers: rows of empty cells, and logging carries on.
    void muteModule() {
        QVERIFY(Open(2));
        const QString path = dir_.filePath(QStringLiteral("mute.csv"));
        StartLogging(path);
        QTest::qWait(6500);
        QVERIFY(log_->Logging());
        const auto stats = log_->Cycle().Stats();
        log_->StopLogging();
        const QStringList lines = Lines(path);
        QVERIFY2(lines.size() >= 3, qPrintable(lines.join('|')));
        for (int i = 1; i < lines.size(); ++i) {
            QVERIFY2(WholeRow().match(lines[i]).hasMatch(), qPrintable(lines[i]));
            QVERIFY2(lines[i].endsWith(QStringLiteral(",,,,,")), qPrintable(lines[i]));
        }
        QVERIFY(stats.missed >= 2 * stats.cycles);
        QVERIFY(stats.skipped >= 1);
        // The file is appended to: a second run keeps the rows and adds no header.
        QVERIFY(Open(1));
        StartLogging(path);
        QVERIFY(QTest::qWaitFor([&] { return Lines(path).size() > lines.size(); }, 5000));
        log_->StopLogging();
        const QStringList after = Lines(path);
        QCOMPARE(after.mid(0, lines.size()), lines);
        QCOMPARE(after.count(Header), 1);
        QVERIFY(!after.last().endsWith(QStringLiteral(",,,,,")));
    }

    // A line of three modules and a station that is not there: a row per station per cycle, in the
    // order listed, the absent one's cells empty; the typed station address stays.
    void lineOfModules() {
        QVERIFY(Open(3));
        const QString path = dir_.filePath(QStringLiteral("line.csv"));
        StartLogging(path, 5, QStringLiteral("1,2,4,3"));
        // Two cycles: the header and eight rows.
        QVERIFY(QTest::qWaitFor([&] { return Lines(path).size() >= 9; }, 30000));
        log_->StopLogging();
        QCOMPARE(Edit("Slaveaddr")->text(), QStringLiteral("1"));
        const QStringList lines = Lines(path);
        QCOMPARE(lines.value(0), QStringLiteral("time,station,CH1,CH2,CH3,CH4,device_temp"));
        const int rows = static_cast<int>(lines.size()) - 1;
        QVERIFY2(rows >= 8, qPrintable(lines.join('|')));
        const QStringList order = {"1", "2", "4", "3"};
        for (int i = 1; i < lines.size(); ++i) {
            QStringList cells = lines[i].split(QLatin1Char(','));
            QCOMPARE(cells.value(1), order[(i - 1) % 4]);
            cells.removeAt(1);
            QVERIFY2(WholeRow().match(cells.join(',')).hasMatch(), qPrintable(lines[i]));
            if (order[(i - 1) % 4] == QLatin1String("4")) {
                QVERIFY2(lines[i].endsWith(QStringLiteral(",4,,,,,")), qPrintable(lines[i]));
            } else {
                QVERIFY2(std::abs(cells[1].toDouble() - 23.5) <= 1.25, qPrintable(lines[i]));
                const double internal = cells[5].toDouble();
                QVERIFY2(internal >= 29.5 && internal <= 30.5, qPrintable(lines[i]));
            }
        }
        QVERIFY(log_->Cycle().Stats().missed >= 2 * (rows / 4));
        QVERIFY(Count(QStringLiteral("02 03 00 28 00 04")) >= rows / 4);
        QVERIFY(Count(QStringLiteral("03 03 00 20 00 01")) >= rows / 4);
    }

    // Three stations at 1 s cannot fit: said at the start, cycles skipped and counted, every row
    // still whole.
    void lineThatCannotFit() {
        QVERIFY(Open(3));
        const QString path = dir_.filePath(QStringLiteral("line-fast.csv"));
        StartLogging(path, 1, QStringLiteral("1-3"));
        QVERIFY(
            log_->findChild<QLabel*>(QStringLiteral("logStats"))->text().contains(QStringLiteral("3 个站")));
        QVERIFY(QTest::qWaitFor([&] { return log_->Cycle().Stats().skipped >= 1 && Lines(path).size() >= 7; },
                                30000));
        const auto stats = log_->Cycle().Stats();
        log_->StopLogging();
        QVERIFY2(stats.skipped >= 1, qPrintable(QString::number(stats.skipped)));
        QCOMPARE(stats.missed, 0);
        const QStringList lines = Lines(path);
        QVERIFY(lines.size() >= 7);
        for (int i = 1; i < lines.size(); ++i)
            QCOMPARE(lines[i].split(QLatin1Char(',')).value(1), QString::number((i - 1) % 3 + 1));
    }

    // The real program killed with SIGKILL while it logs: every line of the file is a whole row.
    void killedMidRun() {
        QVERIFY(killed_.Start());
        QTemporaryDir config;
        QDir().mkpath(config.filePath("tk86"));
        QFile ini(config.filePath("tk86/tk86.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\nBaudrate=5\n");
        ini.close();
        const QString path = dir_.filePath(QStringLiteral("killed.csv"));
        QProcess tool;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TK86_PORTS", killed_.DevicePath());
        env.insert("XDG_CONFIG_HOME", config.path());
        env.insert("TK86_SELFTEST_LOG", path);
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(ToolPath(), QStringList{});
        QVERIFY(tool.waitForStarted(10000));
        QVERIFY(QTest::qWaitFor([&] { return tool.canReadLine(); }, 20000));
        QCOMPARE(tool.readLine().trimmed(), QByteArray("tk86 self-test: logging"));
        QVERIFY(QTest::qWaitFor([&] { return Lines(path).size() >= 5; }, 15000));
        QTest::qWait(QRandomGenerator::global()->bounded(1000));
        QCOMPARE(::kill(static_cast<pid_t>(tool.processId()), SIGKILL), 0);
        QVERIFY(tool.waitForFinished(5000));
        QCOMPARE(tool.exitStatus(), QProcess::CrashExit);
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QVERIFY(data.endsWith('\n'));
        const QStringList lines = Lines(path);
        QCOMPARE(lines.value(0), Header);
        for (int i = 1; i < lines.size(); ++i)
            QVERIFY2(WholeRow().match(lines[i]).hasMatch(), qPrintable(lines[i]));
    }
};

QTEST_MAIN(TestE2ELogger)
#include "test_e2e_logger.moc"
