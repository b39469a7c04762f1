// SPDX-License-Identifier: GPL-3.0-or-later
// A stop signal (SIGTERM) while a real message box waits, on the fake line and virtual time: the
// program's event loop ends with status 0 and the windows close as when the user closes them (the
// logger gone, the port closed), whichever box was up and however deep in the logger's cycle or the
// main window's request path it was shown. The box is the logger's file error box, or the main
// window's, shown inside a logger cycle or on a click.
#include "app/logger/frmLogger.h"
#include "app/startup/stopsignals.h"
#include "codec/hexframe.h"
#include "tests/support/windowfixture.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <csignal>
#include <sys/resource.h>

namespace {

constexpr int Port = 1;

tk86::ByteArray Frame(const char* text) {
    return tk86::CompleteFrame(text).value();
}

} // namespace

class TestStopSignals : public QObject {
    Q_OBJECT
    QTemporaryDir dir_;

private slots:
    void initTestCase() { QVERIFY(dir_.isValid()); }

    void signalWhileABoxWaits_data() {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::newRow("logger's file error box") << "file" << QStringLiteral("文件写入失败: ");
        QTest::newRow("main window's box inside a logger cycle") << "cycle" << QString();
        QTest::newRow("main window's box on a click") << "click" << QStringLiteral("串口未打开!");
    }
    void signalWhileABoxWaits() {
        QFETCH(QString, box);
        QFETCH(QString, text);
        WindowFixture fx;
        fx.lib.AddPort(Port);
        fx.lib.SetResponder(Port, [](const tk86::ByteArray& written, int) {
            std::optional<tk86::FakeSerialLib::Reply> reply;
            if (written.size() >= 8 && written[3] == 0x28)
                reply = tk86::FakeSerialLib::Reply{Frame("01 03 08 00 FD 00 FD 00 FD 00 FD"), 20, {}};
            else if (written.size() >= 8 && written[3] == 0x20)
                reply = tk86::FakeSerialLib::Reply{Frame("01 03 02 01 2E"), 20, {}};
            return reply;
        });
        frmMain* w = fx.MakeWindow();
        w->show(); // as the program shows it: closing all windows closes the visible ones
        tests::Set(w, "ComboPort#0;Combt#5;Slaveaddr=1");
        if (box != "click") tests::Ctl<QPushButton>(w, "cmdOpenPort")->click();
        tests::Ctl<QAction>(w, "actionDataLogger")->trigger();
        auto* logger = tests::Ctl<frmLogger>(w, "frmLogger");
        const QString path = dir_.filePath(QStringLiteral("%1.csv").arg(box));
        rlimit old{};
        ::getrlimit(RLIMIT_FSIZE, &old);
        const auto xfsz = std::signal(SIGXFSZ, SIG_IGN);
        if (box != "click") {
            tests::Ctl<QSpinBox>(w, "logInterval")->setValue(1);
            tests::Ctl<QLineEdit>(w, "logFile")->setText(path);
            QVERIFY(logger->StartLogging());
            fx.clock.Advance(1500);
            QVERIFY(logger->Logging());
        }
        // Real, modal boxes from here on.
        tk86::SetMessageHook({});
        QVERIFY(tk86::HandleStopSignals());
        QString shown;
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&] {
            auto* up = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!up || !shown.isEmpty()) return;
            shown = up->text();
            ::raise(SIGTERM);
        });
        watch.start(20);
        QTimer::singleShot(0, this, [&] {
            if (box == "file") {
                rlimit full = old;
                full.rlim_cur = static_cast<rlim_t>(QFileInfo(path).size());
                ::setrlimit(RLIMIT_FSIZE, &full);
            } else if (box == "cycle") {
                tests::Set(w, "Slaveaddr=999");
            }
            if (box == "click")
                tests::Ctl<QPushButton>(w, "Command12")->click();
            else
                fx.clock.Advance(2000); // the next cycle shows its box from deep inside
        });
        const int status = tk86::RunEventLoop();
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, xfsz);
        QCOMPARE(status, 0);
        QVERIFY2(!shown.isEmpty() && shown.startsWith(text), qPrintable(shown));
        QVERIFY(!QApplication::activeModalWidget());
        QVERIFY(!w->isVisible());
        QVERIFY(!w->PortIsOpen());
        QVERIFY(!tests::Find<frmLogger>(w, "frmLogger"));
    }
};

QTEST_MAIN(TestStopSignals)
#include "test_stopsignals.moc"
