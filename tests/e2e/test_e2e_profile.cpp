// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles from the window against two simulated modules on real time: one module's settings saved
// from the window, the same document tk86-cli saves from it, applied from the window to the other
// module at another station and read back, and the window's file taken by tk86-cli's apply.
#include "app/window/frmMain.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "profile/profile.h"
#include "sim/simfixture.h"
#include "tests/cli/clirun.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QAction>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

class TestE2EProfile : public QObject, tests::WindowDriver {
    Q_OBJECT
    tk86::SimProcess first_, second_;
    tests::TestSession session_;
    QTemporaryDir dir_;
    QString path_; // what the file dialogs answer

    tests::CliResult Cli(const QString& dev, const QStringList& args) {
        return tests::RunCli(QStringList{QStringLiteral("--port"), dev} + args, session_.ConfigPath());
    }
    // Runs a menu entry and waits for its requests to end.
    bool Run(const char* action) {
        QAction* a = w->findChild<QAction*>(action);
        if (!a || !a->isEnabled()) return false;
        a->trigger();
        return QTest::qWaitFor([this] { return !w->Busy(); }, 30000);
    }
    static QByteArray Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(first_.Start({"--address", "1"}), qPrintable(tk86::SimProcess::ProgramPath()));
        QVERIFY(second_.Start({"--address", "2"}));
        // A module set up as no module leaves the factory.
        const tests::CliResult set =
            Cli(first_.DevicePath(), {"set", "type1=K", "type2=PT1000", "type4=N", "offset1=-0.5",
                                      "offset3=1.2", "stop=2", "parity=even"});
        QVERIFY2(set.code == 0, qPrintable(set.Text()));
        qputenv("TK86_PORTS", (first_.DevicePath() + ',' + second_.DevicePath()).toLocal8Bit());
        tk86::SetSaveFileHook([this](const QString&, const QString&) { return path_; });
        tk86::SetOpenFileHook([this](const QString&, const QString&) { return path_; });
        tk86::SetQuestionHook([](const QString&, const QString&, const QString&, bool*) { return true; });
        w = std::make_unique<frmMain>();
    }

    void cleanupTestCase() {
        w.reset();
        tk86::SetSaveFileHook({});
        tk86::SetOpenFileHook({});
        tk86::SetQuestionHook({});
        first_.Stop();
        second_.Stop();
    }

    void saveApplyReadBack() {
        // Saved from the first module by the window...
        QVERIFY(Open(1));
        Edit("Slaveaddr")->setText("1");
        path_ = dir_.filePath("window.json");
        QVERIFY(Run("actionSaveProfile"));
        QCOMPARE(session_.Texts(), QStringList());
        const QByteArray saved = Read(path_);
        const auto settings = tk86::profile::FromJson(saved).settings;
        QVERIFY2(settings, saved.constData());
        QCOMPARE(settings->types[0], std::uint8_t(0x10));
        QCOMPARE(settings->offsets[2], std::int16_t(12));
        QCOMPARE(settings->parityIndex, 2);

        // ... is the document tk86-cli saves from it.
        Button("cmdClosePort")->click();
        const QString cliFile = dir_.filePath("cli.json");
        const tests::CliResult save = Cli(first_.DevicePath(), {"profile", "save", cliFile});
        QVERIFY2(save.code == 0, qPrintable(save.Text()));
        QCOMPARE(Read(cliFile), saved);

        // Applied by the window to the second module, at station 2: every field reads back as saved.
        QVERIFY(Open(2));
        Edit("Slaveaddr")->setText("2");
        const int sent = Sent();
        QVERIFY(Run("actionApplyProfile"));
        QCOMPARE(session_.Texts(),
                 QStringList{"已写入站 2, 回读全部一致。\n\n新的通信参数和站地址在模块重启后生效。"});
        session_.messages.clear();
        QCOMPARE(Sent() - sent, 10); // five writes, five reads, all in the monitor

        // tk86-cli takes the window's file and finds the module as the profile says.
        Button("cmdClosePort")->click();
        const tests::CliResult apply =
            Cli(second_.DevicePath(), {"--address", "2", "profile", "apply", path_});
        QVERIFY2(apply.code == 0, qPrintable(apply.Text()));
        QVERIFY2(apply.out.contains("none"), qPrintable(apply.Text()));
    }
};

QTEST_MAIN(TestE2EProfile)
#include "test_e2e_profile.moc"
