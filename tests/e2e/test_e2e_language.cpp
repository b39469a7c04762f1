// SPDX-License-Identifier: GPL-3.0-or-later
// The window in English against the simulated module on real time: a read logs the English
// monitor entries and shows a channel's fault in English, the frames on the wire are byte for byte
// those of the Chinese window, and back in Chinese the fault reads "错误" again.
#include "app/startup/language.h"
#include "sim/simfixture.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QAction>
#include <QtTest>

namespace {

// The frames logged under `entry` ("发送: " or "Sent: "), in order.
QStringList Frames(const QString& log, const QString& entry) {
    QStringList frames;
    const QStringList lines = log.split(QStringLiteral("\r\n"));
    for (int i = 0; i + 1 < lines.size(); ++i)
        if (lines[i] == entry) frames << lines[i + 1];
    return frames;
}

} // namespace

class TestE2ELanguage : public QObject, tests::WindowDriver {
    Q_OBJECT
    tk86::SimProcess sim_;
    tests::TestSession session_;

    void Choose(const char* action) {
        tests::Ctl<QAction>(w, action)->trigger();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    }

private slots:
    void initTestCase() {
        QVERIFY2(sim_.Start({"--broken", "3"}), qPrintable(tk86::SimProcess::ProgramPath()));
        qputenv("TK86_PORTS", sim_.DevicePath().toLocal8Bit());
        w = std::make_unique<frmMain>();
        QVERIFY(Open(1));
        Edit(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
    }
    void cleanupTestCase() {
        w.reset();
        sim_.Stop();
        tk86::UseLanguage(tk86::Language::Chinese);
    }

    void readInEnglish() {
        QVERIFY(PressAndWait("Command12"));
        QCOMPARE(Edit(QStringLiteral("CH3"))->text(), QStringLiteral("错误"));
        const QStringList chineseFrames = Frames(w->MonitorText(), QStringLiteral("发送: "));
        QCOMPARE(chineseFrames.size(), 1);

        Choose("actionLanguageEnglish");
        const int before = Count(QStringLiteral("Received: "));
        Button(QStringLiteral("Command12"))->click();
        QVERIFY(QTest::qWaitFor([&] { return Count(QStringLiteral("Received: ")) > before; },
                                tests::ReplyTimeoutMs));
        QCOMPARE(Edit(QStringLiteral("CH3"))->text(), QStringLiteral("Error"));
        QVERIFY(tests::Tenths().match(Edit(QStringLiteral("CH1"))->text()).hasMatch());
        // The same request, logged under its English entry; the earlier entries stay as logged.
        QCOMPARE(Frames(w->MonitorText(), QStringLiteral("Sent: ")), chineseFrames);
        QCOMPARE(Frames(w->MonitorText(), QStringLiteral("发送: ")), chineseFrames);
        QCOMPARE(Count(QStringLiteral("接收: ")), 1);
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("statusOutcome"))->text(), QStringLiteral("Answered"));

        Choose("actionLanguageChinese");
        QCOMPARE(Edit(QStringLiteral("CH3"))->text(), QStringLiteral("错误"));
        QCOMPARE(w->findChild<QLabel*>(QStringLiteral("statusOutcome"))->text(), QStringLiteral("应答正常"));
        QVERIFY2(session_.Texts().isEmpty(), qPrintable(session_.Texts().join('|')));
    }
};

QTEST_MAIN(TestE2ELanguage)
#include "test_e2e_language.moc"
