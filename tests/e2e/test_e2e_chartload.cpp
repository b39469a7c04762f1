// SPDX-License-Identifier: GPL-3.0-or-later
// The real program against tk86-sim, seen through /proc: started, with its port open and a reading
// made, it maps neither the chart module nor QCustomPlot nor Qt Print Support; the logger window
// made (logging started) maps them, from the module beside the build's programs. A program copied
// where no module lies beside it logs all the same, without the chart.
#include "sim/simfixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

constexpr int StartMs = 20000; // splash, load and open, on a busy machine

QString ToolPath() {
    const QString dir = qEnvironmentVariable("TK86_BIN");
    return QDir(dir.isEmpty() ? QCoreApplication::applicationDirPath() + "/../bin" : dir).filePath("tk86");
}

// The libraries the chart brings, as their files are named.
const QStringList ChartLibraries = {"libtk86_chart.so", "libQCustomPlotQt6.so", "libQt6PrintSupport.so",
                                    "libcups.so"};

// The files of the shared objects the process maps.
QStringList Mapped(qint64 pid) {
    QFile maps(QStringLiteral("/proc/%1/maps").arg(pid));
    if (!maps.open(QIODevice::ReadOnly)) return {};
    QStringList files;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash < 0) continue;
        const QString file = QString::fromLocal8Bit(line.mid(slash));
        if (file.contains(QLatin1String(".so")) && !files.contains(file)) files << file;
    }
    return files;
}

QStringList Matching(const QStringList& files, const QStringList& names) {
    QStringList found;
    for (const QString& file : files)
        for (const QString& name : names)
            if (QFileInfo(file).fileName().startsWith(name)) found << file;
    return found;
}

int LineCount(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? static_cast<int>(f.readAll().count('\n')) : 0;
}

struct Reaper {
    QProcess& tool;
    ~Reaper() {
        if (tool.state() == QProcess::NotRunning) return;
        tool.kill();
        tool.waitForFinished();
    }
};

} // namespace

class TestE2EChartLoad : public QObject {
    Q_OBJECT
    tk86::SimProcess sim_;
    QTemporaryDir dir_;

private slots:
    void initTestCase() {
        QVERIFY(QFileInfo(ToolPath()).isExecutable());
        QVERIFY(dir_.isValid());
        QVERIFY2(sim_.Start({"--baud", "9600"}), qPrintable(tk86::SimProcess::ProgramPath()));
        QDir().mkpath(dir_.filePath("cfg/tk86"));
        QFile ini(dir_.filePath("cfg/tk86/tk86.ini"));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Config]\nComPort=0\nBaudrate=5\n");
        // Alone in a folder of its own: no module where it looks for one.
        QDir().mkpath(dir_.filePath("alone/bin"));
        QVERIFY(QFile::copy(ToolPath(), dir_.filePath("alone/bin/tk86")));
    }

    void chartMapped_data() {
        QTest::addColumn<bool>("alone");   // the program copied where no module lies
        QTest::addColumn<bool>("logging"); // the logger made and logging, else one reading made
        QTest::addColumn<bool>("mapped");  // the chart's libraries are mapped
        QTest::newRow("started, port open, one reading") << false << false << false;
        QTest::newRow("logger window made") << false << true << true;
        QTest::newRow("logger window made, no module") << true << true << false;
    }
    void chartMapped() {
        QFETCH(bool, alone);
        QFETCH(bool, logging);
        QFETCH(bool, mapped);
        const QString csv = dir_.filePath(QStringLiteral("log-%1.csv").arg(QTest::currentDataTag()));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("TK86_PORTS", sim_.DevicePath());
        env.insert("XDG_CONFIG_HOME", dir_.filePath("cfg"));
        if (logging)
            env.insert("TK86_SELFTEST_LOG", csv);
        else
            env.insert("TK86_SELFTEST_READ", "stay");
        QProcess tool;
        Reaper reaper{tool};
        tool.setProcessEnvironment(env);
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(alone ? dir_.filePath("alone/bin/tk86") : ToolPath(), QStringList{});
        QVERIFY(tool.waitForStarted(StartMs));
        QVERIFY(QTest::qWaitFor([&] { return tool.canReadLine() || tool.state() != QProcess::Running; },
                                StartMs));
        const QByteArray line = tool.readLine().trimmed();
        if (logging) {
            QCOMPARE(line, QByteArray("tk86 self-test: logging"));
            QVERIFY(QTest::qWaitFor([&] { return LineCount(csv) >= 2; }, 10000));
        } else {
            QVERIFY2(QRegularExpression("^-?[0-9]+(\\.[0-9])?$").match(QString::fromLatin1(line)).hasMatch(),
                     line.constData());
        }
        const QStringList chart = Matching(Mapped(tool.processId()), ChartLibraries);
        if (!mapped) {
            QVERIFY2(chart.isEmpty(), qPrintable(chart.join(' ')));
            return;
        }
        // TK86_CHART_BUILT: the module's file as the build made it.
        QVERIFY2(chart.contains(QFileInfo(QStringLiteral(TK86_CHART_BUILT)).canonicalFilePath()),
                 qPrintable(chart.join(' ')));
        QVERIFY2(!Matching(chart, {"libQCustomPlotQt6.so"}).isEmpty(), qPrintable(chart.join(' ')));
        QVERIFY2(!Matching(chart, {"libQt6PrintSupport.so"}).isEmpty(), qPrintable(chart.join(' ')));
    }
};

QTEST_MAIN(TestE2EChartLoad)
#include "test_e2e_chartload.moc"
