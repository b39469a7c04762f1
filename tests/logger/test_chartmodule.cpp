// SPDX-License-Identifier: GPL-3.0-or-later
// The logger window's chart as a module loaded when the window is made, on the fake line and virtual
// time: found where the build puts it (this test does not link it), and when it cannot be loaded (no
// such file, a file that is no library) the window says so in the chart's place, in either language,
// disables what acts on the chart alone, and logs to the CSV file as before.
#include "app/logger/chartloader.h"
#include "app/logger/frmLogger.h"
#include "app/window/frmMain.h"
#include "codec/hexframe.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {

constexpr int Port = 1;

// The module's file as it comes out of the build, or in its place a file that is no library.
enum class Module { Built, Absent, NotALibrary };

} // namespace

Q_DECLARE_METATYPE(Module)

class TestChartModule : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    frmMain* w_ = nullptr;
    QTemporaryDir dir_;

    // The main window with its port open on a module that answers every read, and its logger.
    void OpenLogger(Module module) {
        if (module == Module::Absent)
            tk86::logger::SetChartModulePath(dir_.filePath("none/libtk86_chart.so"));
        if (module == Module::NotALibrary) {
            const QString path = dir_.filePath("libtk86_chart.so");
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("not a library\n");
            f.close();
            tk86::logger::SetChartModulePath(path);
        }
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        w_ = fx_->MakeWindow();
        fx_->lib.SetResponder(Port, [](const tk86::ByteArray& written, int) {
            std::optional<tk86::FakeSerialLib::Reply> none;
            if (written.size() < 8 || written[1] != 0x03) return none;
            const char* text = written[3] == 0x28 ? "01 03 08 00 fd 00 fa 00 00 03 ed" : "01 03 02 01 2e";
            return std::optional<tk86::FakeSerialLib::Reply>(
                tk86::FakeSerialLib::Reply{tk86::CompleteFrame(text).value(), 20, {}});
        });
        tests::Set(w_, "ComboPort#0;Combt#5;Slaveaddr=1");
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
        tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
    }
    void Language(const char* action) {
        tests::Ctl<QAction>(w_, action)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }
    void cleanup() {
        fx_.reset();
        tk86::logger::SetChartModulePath({});
    }

    // Loaded from beside the build's programs, the chart is the module's and nothing stands in for it.
    void loaded() {
        OpenLogger(Module::Built);
        QVERIFY(QFileInfo::exists(tk86::logger::ChartModulePath()));
        auto* chart = tests::Ctl<QWidget>(w_, "logChart");
        QCOMPARE(chart->metaObject()->className(), "tk86::logger::TrendChart");
        QVERIFY(chart->inherits("QCustomPlot"));
        QVERIFY(!tests::Find<QLabel>(w_, "logChartUnavailable"));
        QVERIFY(tests::Ctl<QAction>(w_, "actionExportChart")->isEnabled());
    }

    void unavailable_data() {
        QTest::addColumn<Module>("module");
        QTest::addColumn<QString>("why"); // part of the system's reason
        QTest::newRow("no such file") << Module::Absent << "none/libtk86_chart.so";
        QTest::newRow("no library") << Module::NotALibrary << "libtk86_chart.so";
    }
    // Without the module the window says so where the chart would be, and why.
    void unavailable() {
        QFETCH(Module, module);
        QFETCH(QString, why);
        OpenLogger(module);
        QVERIFY(!tests::Find<QWidget>(w_, "logChart"));
        auto* said = tests::Ctl<QLabel>(w_, "logChartUnavailable");
        QVERIFY(said->isVisible());
        QVERIFY2(said->text().startsWith(
                     QStringLiteral("图表不可用: 无法加载图表模块。数据照常记录到 CSV 文件。\n")),
                 qPrintable(said->text()));
        QVERIFY2(said->text().contains(why), qPrintable(said->text()));
        Language("actionLanguageEnglish");
        QVERIFY2(said->text().startsWith(QStringLiteral(
                     "The chart is unavailable: its module could not be loaded. Data are logged to the CSV "
                     "file as usual.\n")),
                 qPrintable(said->text()));
        Language("actionLanguageChinese");
        QVERIFY(said->text().startsWith(QStringLiteral("图表不可用")));
        // What acts on the chart alone is off; the limits, which mark the rows, are not.
        QVERIFY(!tests::Ctl<QAction>(w_, "actionOpenRecord")->isEnabled());
        QVERIFY(!tests::Ctl<QAction>(w_, "actionExportChart")->isEnabled());
        QVERIFY(!tests::Ctl<QAction>(w_, "actionFollow")->isEnabled());
        QVERIFY(!tests::Ctl<QMenu>(w_, "menuRightAxis")->isEnabled());
        QVERIFY(!tests::Ctl<QComboBox>(w_, "logAxes")->isEnabled());
        QVERIFY(!tests::Ctl<QPushButton>(w_, "logFollow")->isEnabled());
        QVERIFY(tests::Ctl<QAction>(w_, "actionLimits")->isEnabled());
    }

    // Logging without the chart writes its rows as before; a run's end leaves the record closed.
    void logsWithoutChart() {
        OpenLogger(Module::Absent);
        const QString path = dir_.filePath("run.csv");
        tests::Ctl<QSpinBox>(w_, "logInterval")->setValue(2);
        tests::Ctl<QLineEdit>(w_, "logFile")->setText(path);
        tests::Ctl<QPushButton>(w_, "logStart")->click();
        auto* log = tests::Ctl<frmLogger>(w_, "frmLogger");
        QVERIFY(log->Logging());
        fx_->clock.Advance(5500); // cycles at 0, 2 and 4 s, each about a second long
        const QString stats = tests::Ctl<QLabel>(w_, "logStats")->text();
        QVERIFY2(stats.startsWith(QStringLiteral("周期: 3  缺失应答: 0")), qPrintable(stats));
        tests::Ctl<QPushButton>(w_, "logStop")->click();
        QVERIFY(!tests::Ctl<QAction>(w_, "actionOpenRecord")->isEnabled());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("time,CH1,CH2,CH3,CH4,device_temp"));
        QCOMPARE(lines.size(), 5); // three rows and the last line end
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(lines.value(i).endsWith(",25.3,25,0,100.5,30.2"), lines.value(i).constData());
    }
};

QTEST_MAIN(TestChartModule)
#include "test_chartmodule.moc"
