// SPDX-License-Identifier: GPL-3.0-or-later
// The logger window's chart controls on the fake line and virtual time: a record reopened (its rows
// in the chart and in logStats, a cut one cut back, a hostile one refused, several stations), no
// record while logging, the export through the file dialog, the limits set, shown when crossed and
// marked in the CSV, the axes' choice kept, and the texts in English.
#include "app/logger/chartcontrols.h"
#include "app/logger/frmLogger.h"
#include "app/logger/trendchart.h"
#include "app/window/frmMain.h"
#include "codec/hexframe.h"
#include "platform/filedialog.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>
#include <array>
#include <chrono>
#include <memory>

namespace {

constexpr int Port = 1;
using Clock = std::chrono::system_clock;
// Second 1780308000 is 2026-06-01T10:00:00Z, the time of the first line that Rows writes, so the
// expected left edge of the chart can be computed from Base instead of parsed from text.
const Clock::time_point Base = Clock::time_point(std::chrono::seconds(1780308000));

// The value as two hex bytes, high byte first, each padded to two digits: 253 gives "00 fd" and
// 1005 gives "03 ed". Masking with 0xFF keeps to 16 bits whatever is passed.
QString Word(int v) {
    return QStringLiteral("%1 %2")
        .arg((v >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg(v & 0xFF, 2, 16, QLatin1Char('0'));
}

const QByteArray Header = "time,CH1,CH2,CH3,CH4,device_temp\n";

// Rows at 1 s from 2026-06-01T10:00:00Z with CH1 = 20.0 + i / 10.
QByteArray Rows(int n, int from = 0) {
    QByteArray out;
    // The hour is fixed and i / 60 goes in as the minute, so from + n must stay within 3600 for
    // the times to be valid. With from = 5 the rows carry on where Rows(5) stopped: 10:00:05 with
    // CH1 20.5.
    for (int i = from; i < from + n; ++i)
        out += QStringLiteral("2026-06-01T10:%1:%2.000+00:00,%3,25,,,30.0\n")
                   .arg(i / 60, 2, 10, QLatin1Char('0'))
                   .arg(i % 60, 2, 10, QLatin1Char('0'))
                   .arg(20.0 + i / 10.0, 0, 'f', 1)
                   .toLatin1();
    return out;
}

} // namespace

// QtTest runs init before and cleanup after every test function and every data row, so each gets a
// new fixture, window and fake line. Only dir_ lives for the whole run, and files written by one
// test are still there for the next. Time moves only when a test advances the fixture's clock, and
// the fake line answers from channels_.
class TestLoggerChart : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    // Plain pointers into the window the fixture made, looked up by object name in init. After
    // fx_->Restart() they have to be looked up again before use, as axesKept does for w_ and
    // chart_.
    frmMain* w_ = nullptr;
    frmLogger* log_ = nullptr;
    tk86::logger::TrendChart* chart_ = nullptr;
    QTemporaryDir dir_;
    // The four channel values in tenths, 253 being 25.3. The responder reads them at each request,
    // so a test changes the next reading by assigning here while the log runs.
    std::array<int, 4> channels_{};

    QString Stats() { return tests::Ctl<QLabel>(w_, "logStats")->text(); }
    QAction* Action(const char* name) { return tests::Ctl<QAction>(w_, name); }
    // Returns the full path, or an empty string when the file can't be created. The QFile closes
    // at the end of the function, so the text is on disk before the caller opens the path.
    QString Write(const QString& name, const QByteArray& text) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly)) return {};
        f.write(text);
        return path;
    }
    void Open(const QString& path) {
        // The hook stands in for the file dialog and returns the path at once. It holds its own
        // copy of the path because it stays installed after this function returns, until the next
        // Open or cleanup.
        tk86::SetOpenFileHook([path](const QString&, const QString&) { return path; });
        Action("actionOpenRecord")->trigger();
    }
    void StartLogging(const QString& path) {
        tests::Ctl<QSpinBox>(w_, "logInterval")->setValue(2); // the two reads take about a second
        tests::Ctl<QLineEdit>(w_, "logFile")->setText(path);
        tests::Ctl<QPushButton>(w_, "logStart")->click();
    }
    // The limits dialog filled in and confirmed; true when it closed.
    bool SetLimits(const QStringList& fields) {
        Action("actionLimits")->trigger();
        auto* dialog = tests::Find<QDialog>(w_, "dlgLimits");
        if (!dialog) return false;
        // The fields come in pairs, low then high, channel by channel: index 0 is CH1 low, 1 is
        // CH1 high, 7 is CH4 high. value() gives an empty string past the end of the list, so a
        // short list such as {"30", "20"} leaves the other channels blank.
        for (int c = 0; c < 4; ++c) {
            dialog->findChild<QLineEdit*>(QStringLiteral("limitLow%1").arg(c + 1))
                ->setText(fields.value(2 * c));
            dialog->findChild<QLineEdit*>(QStringLiteral("limitHigh%1").arg(c + 1))
                ->setText(fields.value(2 * c + 1));
        }
        // accept() leaves the dialog visible when it refuses the fields, so visibility afterwards
        // tells whether they were taken. A refused dialog is then rejected so that it doesn't stay
        // open into the rest of the test.
        dialog->accept();
        const bool closed = !dialog->isVisible();
        if (!closed) dialog->reject();
        // Objects queued with deleteLater() are otherwise deleted only when control returns to the
        // event loop. Running the deletions here keeps an old dialog from being found by name
        // later.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return closed;
    }

private slots:
    // When this check fails QtTest runs none of the test functions, so the others may rely on dir_
    // being there.
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPort(Port);
        w_ = fx_->MakeWindow();
        channels_ = {253, 250, 0, 1005};
        // Plays the device on the fake line. It answers read requests (function 03) of at least 8
        // bytes, chosen by the low address byte, and leaves anything else without a reply. It
        // captures this, so it sees the current channels_ each time.
        fx_->lib.SetResponder(Port, [this](const tk86::ByteArray& written, int) {
            std::optional<tk86::FakeSerialLib::Reply> none;
            if (written.size() < 8 || written[1] != 0x03) return none;
            QString text;
            if (written[3] == 0x28) {
                // 08 is the byte count: four channels of two bytes each. With the values from init
                // the data bytes are 00 fd 00 fa 00 00 03 ed.
                text = QStringLiteral("01 03 08");
                for (int v : channels_)
                    text += QLatin1Char(' ') + Word(v);
            } else if (written[3] == 0x20) {
                // The device temperature: 0x012e is 302, which the log file shows as 30.2.
                text = QStringLiteral("01 03 02 01 2e");
            } else {
                return none;
            }
            return std::optional<tk86::FakeSerialLib::Reply>(
                tk86::FakeSerialLib::Reply{tk86::CompleteFrame(text.toStdString()).value(), 20, {}});
        });
        // The port and station address are chosen before the port is opened, and the logger is
        // opened only after that. The address 1 matches the first byte of the replies above.
        tests::Set(w_, "ComboPort#0;Combt#5;Slaveaddr=1");
        tests::Ctl<QPushButton>(w_, "cmdOpenPort")->click();
        Action("actionDataLogger")->trigger();
        log_ = tests::Ctl<frmLogger>(w_, "frmLogger");
        auto* clock = &fx_->clock;
        // Ties the logger's wall clock to the virtual one, so row times start at Base and move
        // only with clock.Advance(). It has to be set before a test starts logging.
        log_->Cycle().SetWallClock([clock] { return Base + std::chrono::milliseconds(clock->Now()); });
        chart_ = tests::Ctl<tk86::logger::TrendChart>(w_, "logChart");
    }
    void cleanup() {
        // The hooks are set outside the window and would outlive the test. The save hook in
        // exportChart refers to that function's local variables, so it must be gone before
        // anything else can call it.
        tk86::SetOpenFileHook({});
        tk86::SetSaveFileHook({});
        fx_.reset();
    }

    // The menus hold the actions a user looks for, named as the rest of the window's.
    void menus() {
        auto* bar = tests::Ctl<QMenuBar>(w_, "logMenuBar");
        QCOMPARE(bar->actions().size(), 2);
        QCOMPARE(tests::Ctl<QMenu>(w_, "menuRecord")->title(), QStringLiteral("记录"));
        QCOMPARE(Action("actionOpenRecord")->text(), QStringLiteral("打开记录..."));
        QCOMPARE(Action("actionExportChart")->text(), QStringLiteral("导出图表..."));
        QCOMPARE(Action("actionFollow")->shortcut(), QKeySequence(Qt::Key_Home));
        // English, and back.
        tests::Ctl<QAction>(w_, "actionLanguageEnglish")->trigger();
        // The language change reaches the widgets as posted events. They are delivered here by
        // hand because the test doesn't return to the event loop before it reads the texts.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(Action("actionOpenRecord")->text(), QStringLiteral("Open record..."));
        QCOMPARE(Action("actionExportChart")->text(), QStringLiteral("Export chart..."));
        QCOMPARE(tests::Ctl<QPushButton>(w_, "logFollow")->text(), QStringLiteral("Follow newest"));
        QCOMPARE(Entries(tests::Ctl<QComboBox>(w_, "logAxes")),
                 (QStringList{"One shared", "Second axis", "Each its own range"}));
        tests::Ctl<QAction>(w_, "actionLanguageChinese")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(tests::Ctl<QPushButton>(w_, "logFollow")->text(), QStringLiteral("跟随最新"));
    }

    // A record's rows go into the chart and logStats counts them; what is left out is told.
    void reopen_data() {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("told"); // empty: no box
        QTest::newRow("a whole record") << Header + Rows(120) << 120 << "";
        QTest::newRow("the station column") << QByteArray("time,station,CH1,CH2,CH3,CH4,device_temp\n"
                                                          "2026-06-01T10:00:00.000+00:00,1,25,,,,30.0\n"
                                                          "2026-06-01T10:00:01.000+00:00,1,25.3,,,,30.0\n")
                                            << 2 << "";
        // The eleventh row stops inside the CH1 field, with no line end. The ten whole rows before
        // it are kept and the box names the cut line.
        QTest::newRow("cut in its last line") << Header + Rows(10) + "2026-06-01T10:00:10.000+00:00,2" << 10
                                              << "已读取 10 行。\n最后一行不完整, 已略去。";
        // Bad lines in the middle don't end the reading: five rows, two skipped lines and five
        // more rows give 10, and the box counts the 2.
        QTest::newRow("lines that are no rows") << Header + Rows(5) + "garbage\n\x01\x02\n" + Rows(5, 5) << 10
                                                << "已读取 10 行。\n2 行不是记录行, 已略去。";
    }
    void reopen() {
        QFETCH(QByteArray, text);
        QFETCH(int, rows);
        QFETCH(QString, told);
        Open(Write(QStringLiteral("record.csv"), text));
        QCOMPARE(chart_->PointCount(), std::size_t(rows));
        QCOMPARE(Stats(), QStringLiteral("记录: %1 行").arg(rows));
        // Texts() holds what the message boxes said. An empty told therefore also checks that no
        // box came up, not only that the rows were read.
        QCOMPARE(fx_->Texts(), told.isEmpty() ? QStringList{} : QStringList{told});
        QVERIFY(chart_->Following());
        QVERIFY(!log_->Logging());
        // The chart shows the record's first and last rows.
        QCOMPARE(
            chart_->XRange().x(),
            double(std::chrono::duration_cast<std::chrono::milliseconds>(Base.time_since_epoch()).count()));
    }

    // A file that is no record, or cannot be read, is refused and the chart keeps what it showed.
    void refused_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("told");
        QTest::newRow("not a record") << "other.csv" << QByteArray("a,b\n1,2\n")
                                      << "不是数据记录文件: 第一行应为 time,CH1,CH2,CH3,CH4,device_temp";
        // The length is given because the data holds zero bytes: without it the QByteArray would
        // end at the first one, after 8 of the 10 bytes.
        QTest::newRow("binary") << "image.csv" << QByteArray("\x89PNG\r\n\x1a\n\0\0", 10)
                                << "不是数据记录文件: 第一行应为 time,CH1,CH2,CH3,CH4,device_temp";
        // An empty name stands for the folder itself; refused() then opens dir_.path() instead of
        // writing a file.
        QTest::newRow("a folder") << "" << QByteArray() << "无法打开记录: 不是普通文件";
    }
    void refused() {
        QFETCH(QString, name);
        QFETCH(QByteArray, text);
        QFETCH(QString, told);
        // A good record is shown first, so that a refusal has something to leave alone: its 3
        // points and its count must still be there afterwards.
        Open(Write(QStringLiteral("first.csv"), Header + Rows(3)));
        QCOMPARE(chart_->PointCount(), std::size_t{3});
        Open(name.isEmpty() ? dir_.path() : Write(name, text));
        QCOMPARE(fx_->Texts(), QStringList{told});
        QCOMPARE(chart_->PointCount(), std::size_t{3});
        QCOMPARE(Stats(), QStringLiteral("记录: 3 行"));
    }

    // A record of several stations shows one at a time, chosen in logStation.
    void stations() {
        QByteArray text = "time,station,CH1,CH2,CH3,CH4,device_temp\n";
        // Two rows share each second: even i is station 2 at 20, odd i is station 7 at 30, over
        // seconds 0 to 2. The extra row at second 3 belongs to station 2 only, which makes 4 rows
        // for station 2, 3 for station 7 and 7 in all.
        for (int i = 0; i < 6; ++i)
            text += QStringLiteral("2026-06-01T10:00:0%1.000+00:00,%2,%3,,,,\n")
                        .arg(i / 2)
                        .arg(i % 2 ? 7 : 2)
                        .arg(i % 2 ? 30 : 20)
                        .toLatin1();
        text += "2026-06-01T10:00:03.000+00:00,2,20,,,,\n";
        Open(Write(QStringLiteral("stations.csv"), text));
        auto* station = tests::Ctl<QComboBox>(w_, "logStation");
        QVERIFY(!station->isHidden());
        QCOMPARE(Entries(station), (QStringList{"2", "7", "CH1, 所有站", "CH2, 所有站", "CH3, 所有站",
                                                "CH4, 所有站", "设备温度, 所有站"}));
        QCOMPARE(chart_->PointCount(), std::size_t{4});
        QCOMPARE(chart_->LegendText(0), QStringLiteral("CH1 20.0"));
        QCOMPARE(Stats(), QStringLiteral("记录: 7 行  站 2: 4 行"));
        // QComboBox emits activated() only for a choice made by the user, not for
        // setCurrentIndex(). The test emits it itself to act as that user.
        station->setCurrentIndex(1);
        emit station->activated(1);
        QCOMPARE(chart_->PointCount(), std::size_t{3});
        QCOMPARE(chart_->LegendText(0), QStringLiteral("CH1 30.0"));
        QCOMPARE(Stats(), QStringLiteral("记录: 7 行  站 7: 3 行"));
        // One channel of every station: a series a station, a point a cycle.
        station->setCurrentIndex(2);
        emit station->activated(2);
        // The seven rows fall on four different times, seconds 0 to 3, so there are 4 points.
        // Station 7 has no row at second 3, and only the start of its legend text is checked.
        QCOMPARE(chart_->PointCount(), std::size_t{4});
        QCOMPARE(chart_->LegendText(0), QStringLiteral("站 2 20.0"));
        QVERIFY(chart_->LegendText(1).startsWith(QStringLiteral("站 7 ")));
        QCOMPARE(Stats(), QStringLiteral("记录: 7 行"));
        station->setCurrentIndex(0);
        emit station->activated(0);
        QCOMPARE(chart_->LegendText(0), QStringLiteral("CH1 20.0"));
        // One station again: no choice to make.
        Open(Write(QStringLiteral("one.csv"), Header + Rows(2)));
        QVERIFY(station->isHidden());
    }

    // While logging no record can be opened; a run started over a record shows the run.
    void noRecordWhileLogging() {
        Open(Write(QStringLiteral("shown.csv"), Header + Rows(50)));
        QCOMPARE(chart_->PointCount(), std::size_t{50});
        StartLogging(dir_.filePath(QStringLiteral("run.csv")));
        QVERIFY(log_->Logging());
        QVERIFY(!Action("actionOpenRecord")->isEnabled());
        // Starting the run clears the 50 points of the record at once, before the first reading
        // has come in.
        QCOMPARE(chart_->PointCount(), std::size_t{0});
        // At 1.5 s the first cycle's two reads are done and the second cycle, due at 2 s, hasn't
        // begun, so exactly one point is expected.
        fx_->clock.Advance(1500);
        QCOMPARE(chart_->PointCount(), std::size_t{1});
        QVERIFY(Stats().startsWith(QStringLiteral("周期: 1")));
        tests::Ctl<QPushButton>(w_, "logStop")->click();
        QVERIFY(Action("actionOpenRecord")->isEnabled());
    }

    // The export goes through the file dialog: PNG or PDF by the suffix, PNG when none is typed.
    void exportChart_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written"); // empty: nothing
        QTest::addColumn<QString>("told");
        QTest::newRow("png") << "a.png"
                             << "a.png"
                             << "";
        QTest::newRow("pdf") << "b.pdf"
                             << "b.pdf"
                             << "";
        QTest::newRow("no suffix") << "c"
                                   << "c.png"
                                   << "";
        QTest::newRow("another suffix") << "d.bmp"
                                        << ""
                                        << "图表只能保存为 .png 或 .pdf 文件";
        QTest::newRow("cancelled") << ""
                                   << ""
                                   << "";
        // The folder "none" doesn't exist under dir_, so writing fails. The %1 in the expected
        // text is replaced by the full path in exportChart().
        QTest::newRow("a folder that is none") << "none/e.png"
                                               << ""
                                               << "图表保存失败: %1";
    }
    void exportChart() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        QFETCH(QString, told);
        // The log file's folder is also where the suggested chart file is expected, under the name
        // tk86-chart.png.
        tests::Ctl<QLineEdit>(w_, "logFile")->setText(dir_.filePath(QStringLiteral("run.csv")));
        Open(Write(QStringLiteral("shown.csv"), Header + Rows(30)));
        QString suggested;
        // A null path is what the hook returns for a cancelled dialog. The suggestion is still
        // checked in that case, because the hook is called before the choice is known.
        const QString path = typed.isEmpty() ? QString() : dir_.filePath(typed);
        tk86::SetSaveFileHook([&](const QString&, const QString& s) {
            suggested = s;
            return path;
        });
        Action("actionExportChart")->trigger();
        QCOMPARE(suggested, dir_.filePath(QStringLiteral("tk86-chart.png")));
        if (!written.isEmpty()) QVERIFY(QFile::exists(dir_.filePath(written)));
        // arg() is used only on a text with a place marker, since QString::arg() prints a warning
        // when there is none.
        QCOMPARE(fx_->Texts(), told.isEmpty()
                                   ? QStringList{}
                                   : QStringList{told.contains(QLatin1String("%1")) ? told.arg(path) : told});
    }

    // Limits set in the dialog are kept; a row outside shows in the logger and the status bar and
    // is marked in the file's limits column.
    void limitCrossed() {
        // Sets CH1 to 20 up to 30.5 and CH4 to at most 100, with the rest left blank, which means
        // no limit on that side.
        QVERIFY(SetLimits({"20", "30.5", "", "", "", "", "", "100"}));
        QCOMPARE(fx_->Setting(QStringLiteral("LogLimitLow1")), QStringLiteral("20"));
        QCOMPARE(fx_->Setting(QStringLiteral("LogLimitHigh1")), QStringLiteral("30.5"));
        QCOMPARE(fx_->Setting(QStringLiteral("LogLimitHigh4")), QStringLiteral("100"));
        // A blank field is saved as an empty string. That differs from "<absent>", which
        // limitsRefused() expects when nothing was saved.
        QCOMPARE(fx_->Setting(QStringLiteral("LogLimitLow2")), QString());
        const QString path = dir_.filePath(QStringLiteral("limits.csv"));
        QFile::remove(path);
        StartLogging(path);
        fx_->clock.Advance(1500); // 25.3 and 100.5: CH4 above
        auto* state = tests::Ctl<QLabel>(w_, "logLimitState");
        QCOMPARE(state->text(), QStringLiteral("超限: CH4 100.5 > 100"));
        QCOMPARE(state->accessibleDescription(), state->text()); // what a screen reader reads
        auto* status = tests::Ctl<QLabel>(w_, "statusOutcome");
        QCOMPARE(status->text(), QStringLiteral("超限: CH4 100.5 > 100"));
        // Both are made again in the language switched to.
        tests::Ctl<QAction>(w_, "actionLanguageEnglish")->trigger();
        // The clock isn't advanced between the switch and the checks, so no new reading can have
        // produced the English texts: they come from the crossing already held.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        QCOMPARE(state->text(), QStringLiteral("Outside the limits: CH4 100.5 > 100"));
        QCOMPARE(status->text(), QStringLiteral("Outside the limits: CH4 100.5 > 100"));
        tests::Ctl<QAction>(w_, "actionLanguageChinese")->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
        // Changed at 1.5 s, before the second cycle starts at 2 s. Advancing to 3.5 s completes
        // that cycle with CH1 at 19.5, below 20, and CH4 at 99.5, back inside.
        channels_ = {195, 250, 0, 995};
        fx_->clock.Advance(2000);
        QCOMPARE(state->text(), QStringLiteral("超限: CH1 19.5 < 20"));
        // The third cycle starts at 4 s and is done by 5.5 s. CH1 at 25.0 and CH4 at 99.5 are both
        // inside, so the message must clear.
        channels_ = {250, 250, 0, 995};
        fx_->clock.Advance(2000);
        QCOMPARE(state->text(), QString());
        tests::Ctl<QPushButton>(w_, "logStop")->click();
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Reading past the end with value() gives an empty line, so a missing row fails its check
        // below instead of stopping on an index error.
        const QList<QByteArray> lines = f.readAll().split('\n');
        QCOMPARE(lines.value(0), QByteArray("time,CH1,CH2,CH3,CH4,device_temp,limits"));
        QVERIFY2(lines.value(1).endsWith(",100.5,30.2,CH4 high"), lines.value(1).constData());
        QVERIFY2(lines.value(2).endsWith(",99.5,30.2,CH1 low"), lines.value(2).constData());
        // A row with no crossing still has the limits column, left empty, hence the comma at the
        // end.
        QVERIFY2(lines.value(3).endsWith(",99.5,30.2,"), lines.value(3).constData());
        // A later window starts with the same limits.
        w_ = fx_->Restart();
        tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
        Action("actionLimits")->trigger();
        auto* dialog = tests::Ctl<QDialog>(w_, "dlgLimits");
        QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("limitHigh1"))->text(), QStringLiteral("30.5"));
        dialog->reject();
    }

    // The dialog keeps what makes no band and says why.
    void limitsRefused_data() {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QString>("told");
        QTest::newRow("low above high") << QStringList{"30", "20"} << "CH1 的下限须小于上限";
        // The pair sits at index 2 and 3, so it is CH2. Equal limits are refused too: the low one
        // must be strictly below the high one.
        QTest::newRow("equal") << QStringList{"", "", "5", "5"} << "CH2 的下限须小于上限";
        QTest::newRow("no number") << QStringList{"-"} << "CH1 的限值不是数值";
    }
    void limitsRefused() {
        QFETCH(QStringList, fields);
        QFETCH(QString, told);
        QVERIFY(!SetLimits(fields));
        QCOMPARE(fx_->Texts(), QStringList{told});
        // The fixture is new for each data row, so "<absent>" shows that a refused dialog saved
        // nothing for CH1, even when the bad pair was in CH2.
        QCOMPARE(fx_->Setting(QStringLiteral("LogLimitLow1")), QStringLiteral("<absent>"));
    }

    // The axes' choice and the series on the right axis are kept for the next window.
    void axesKept() {
        auto* axes = tests::Ctl<QComboBox>(w_, "logAxes");
        QCOMPARE(chart_->Mode(), tk86::logger::AxisMode::Shared);
        // Putting a series on the right axis while the mode is Shared also switches the mode to
        // Second, and the combo box follows to index 1.
        Action("actionRightAxisCH4")->trigger();
        QCOMPARE(axes->currentIndex(), 1);
        QCOMPARE(chart_->Mode(), tk86::logger::AxisMode::Second);
        // Series 0 to 3 are CH1 to CH4 and 4 is device_temp. Only CH4 was chosen here, so
        // device_temp is on the right axis by default.
        QVERIFY(chart_->DrawnOnRight(3) && chart_->DrawnOnRight(4) && !chart_->DrawnOnRight(0));
        QCOMPARE(fx_->Setting(QStringLiteral("LogAxes")), QStringLiteral("second"));
        QCOMPARE(fx_->Setting(QStringLiteral("LogRightAxis")), QStringLiteral("CH4 device_temp"));
        axes->setCurrentIndex(2);
        emit axes->activated(2);
        QCOMPARE(chart_->Mode(), tk86::logger::AxisMode::Own);
        // The new window has to take its state from the settings. The pointers are looked up again
        // before the checks, because the old ones belong to the earlier window.
        w_ = fx_->Restart();
        tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
        chart_ = tests::Ctl<tk86::logger::TrendChart>(w_, "logChart");
        QCOMPARE(chart_->Mode(), tk86::logger::AxisMode::Own);
        QCOMPARE(tests::Ctl<QComboBox>(w_, "logAxes")->currentIndex(), 2);
        QVERIFY(tests::Ctl<QAction>(w_, "actionRightAxisCH4")->isChecked());
        // In the Own mode the right-axis choice isn't what decides the drawing, yet it must
        // survive the restart, so it is checked apart from the mode.
        QVERIFY(chart_->OnSecondAxis(3));
    }
};

// Supplies main() with an application object for the widgets. The class with Q_OBJECT is defined
// in this .cpp, so its moc output has to be included after it, or its meta-object code would be
// missing at link time.
QTEST_MAIN(TestLoggerChart)
#include "test_loggerchart.moc"
