// SPDX-License-Identifier: GPL-3.0-or-later
// The windows as a screen reader reads them: every control of the main window's client area and of
// the data logger has a name of its own, in either language, that says what it does and for which
// channel or setting; the logger tells itself as a window.
#include "app/logger/frmLogger.h"
#include "app/startup/language.h"
#include "tests/support/windowfixture.h"

#include <QAccessible>
#include <QAction>
#include <QDialog>
#include <QMap>
#include <QtTest>

namespace {

// Asks Qt's accessibility layer, not the widget's own property, so a name derived from a caption
// or a label counts too. No interface gives an empty name, which the tests then report as a
// failure.
QString NameOf(QObject* control) {
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control);
    return iface ? iface->text(QAccessible::Name) : QString();
}

// The named controls a reader meets: the client area's and the logger's.
QList<QWidget*> Controls(frmMain* w, frmLogger* logger) {
    // findChildren goes down through every level but leaves out the root itself, so neither the
    // client area nor the logger window is in the list. Nameless helpers and Qt's own "qt_"
    // children are skipped, since a name of their own is not asked of them.
    QList<QWidget*> out;
    for (QWidget* root : {w->centralWidget(), static_cast<QWidget*>(logger)})
        for (QWidget* control : root->findChildren<QWidget*>())
            if (!control->objectName().isEmpty() && !control->objectName().startsWith(QLatin1String("qt_")))
                out << control;
    return out;
}

} // namespace

// Each test gets a fresh window with its data logger open. The names are read through NameOf, and
// Switch changes the language in between by the same menu actions a user would trigger.
class TestAccessibleNames : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowFixture> fx_;
    // Owned by fx_, as is the logger through its window; both pointers are valid only between init
    // and cleanup.
    frmMain* w_ = nullptr;
    frmLogger* logger_ = nullptr;

    void Switch(bool english) {
        w_->findChild<QAction*>(english ? QStringLiteral("actionLanguageEnglish")
                                        : QStringLiteral("actionLanguageChinese"))
            ->trigger();
        // Qt posts the language change to the windows instead of delivering it at once. Sending
        // just these events now lets the names be compared on the next line, and leaves other
        // posted events waiting.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private slots:
    void init() {
        fx_ = std::make_unique<WindowFixture>();
        fx_->lib.AddPorts({1});
        w_ = fx_->MakeWindow();
        // The logger is opened through its menu action, and only after that can it be looked up.
        tests::Ctl<QAction>(w_, "actionDataLogger")->trigger();
        logger_ = tests::Ctl<frmLogger>(w_, "frmLogger");
    }
    void cleanup() {
        // The windows are destroyed before the language is set back, so they do not retranslate on
        // their way out. The language belongs to the process: without the reset, a test that ended
        // in English would start the next one in English.
        fx_.reset();
        tk86::UseLanguage(tk86::Language::Chinese);
    }

    // A sample, with at least one row for each kind of name: channel buttons and fields, sensor
    // types, resets, serial settings and the logger's controls. The channel number in a name must
    // be that of the channel served, as Command8 for CH1 and Command11 for CH4.
    void names_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("chinese");
        QTest::addColumn<QString>("english");
        QTest::newRow("Command8") << "Command8"
                                  << "读取 CH1 温度"
                                  << "Read CH1 temperature";
        QTest::newRow("Command11") << "Command11"
                                   << "读取 CH4 温度"
                                   << "Read CH4 temperature";
        QTest::newRow("CH2") << "CH2"
                             << "CH2 温度"
                             << "CH2 temperature";
        QTest::newRow("Command13") << "Command13"
                                   << "设置 CH2 偏移值"
                                   << "Set CH2 offset";
        QTest::newRow("Command18") << "Command18"
                                   << "读取 CH4 偏移值"
                                   << "Read CH4 offset";
        QTest::newRow("IN_Type3") << "IN_Type3"
                                  << "CH3 传感器类型"
                                  << "CH3 sensor type";
        QTest::newRow("Command31") << "Command31"
                                   << "读取 CH3 传感器类型"
                                   << "Read CH3 sensor type";
        QTest::newRow("Command24") << "Command24"
                                   << "重置偏移值"
                                   << "Reset the offsets";
        QTest::newRow("Command30") << "Command30"
                                   << "重置传感器类型"
                                   << "Reset the sensor types";
        QTest::newRow("Command6") << "Command6"
                                  << "设置模块波特率"
                                  << "Set the module baud rate";
        QTest::newRow("Combt") << "Combt"
                               << "PC 波特率"
                               << "PC baud rate";
        QTest::newRow("txtMonitor") << "txtMonitor"
                                    << "通信监视器"
                                    << "Traffic monitor";
        QTest::newRow("logInterval") << "logInterval"
                                     << "记录间隔(秒)"
                                     << "Logging interval (s)";
        QTest::newRow("logFile") << "logFile"
                                 << "记录文件"
                                 << "Log file";
        QTest::newRow("logChart") << "logChart"
                                  << "温度曲线"
                                  << "Temperature chart";
        QTest::newRow("logFollow") << "logFollow"
                                   << "曲线跟随最新数据"
                                   << "Chart follows the newest values";
        QTest::newRow("logAxes") << "logAxes"
                                 << "曲线坐标轴"
                                 << "Chart value axes";
        QTest::newRow("logStation") << "logStation"
                                    << "显示的记录站地址"
                                    << "Station of the record shown";
        QTest::newRow("logLimitState") << "logLimitState"
                                       << "超限状态"
                                       << "Limit state";
    }
    void names() {
        QFETCH(QString, control);
        QFETCH(QString, chinese);
        QFETCH(QString, english);
        // The search starts at the main window and also reaches the logger's controls, such as
        // logFile.
        QObject* found = w_->findChild<QWidget*>(control);
        QVERIFY(found);
        QCOMPARE(NameOf(found), chinese);
        Switch(true);
        QCOMPARE(NameOf(found), english);
        // Going back to Chinese shows that a switch replaces the name both ways, not just on the
        // first change.
        Switch(false);
        QCOMPARE(NameOf(found), chinese);
    }

    // No two controls share a name, and none is without one, in either language.
    void unique_data() {
        QTest::addColumn<bool>("english");
        QTest::newRow("Chinese") << false;
        QTest::newRow("English") << true;
    }
    void unique() {
        QFETCH(bool, english);
        // For the Chinese row this triggers the language already in use, which must leave the
        // names as they are.
        Switch(english);
        // The limits dialog, a child of the logger while it is open, is named when it opens.
        tests::Ctl<QAction>(w_, "actionLimits")->trigger();
        // The dialog has to be open before Controls collects the widgets, or its nine entries
        // would be missing from the count.
        QVERIFY(tests::Find<QDialog>(w_, "dlgLimits"));
        // Maps each name to the object that has it, so a clash can be reported with both object
        // names.
        QMap<QString, QString> seen;
        const QList<QWidget*> controls = Controls(w_, logger_);
        // The form's controls, the logger's with its chart's, and the limits dialog with its fields.
        QCOMPARE(controls.size(), 78 + 16 + 9);
        for (QWidget* control : controls) {
            const QString name = NameOf(control);
            // Trimmed, so that a name of blanks alone fails like an empty one.
            QVERIFY2(!name.trimmed().isEmpty(), qPrintable(control->objectName()));
            QVERIFY2(!seen.contains(name),
                     qPrintable(control->objectName() + " and " + seen.value(name) + ": " + name));
            seen.insert(name, control->objectName());
        }
    }

    // Controls leaves the logger itself out, so its role and its name are checked here.
    void loggerIsAWindow() {
        QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(logger_);
        QVERIFY(iface);
        QCOMPARE(iface->role(), QAccessible::Window);
        QCOMPARE(iface->text(QAccessible::Name), QStringLiteral("数据记录"));
    }
};

QTEST_MAIN(TestAccessibleNames)
#include "test_accessiblenames.moc"
