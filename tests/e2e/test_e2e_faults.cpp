// SPDX-License-Identifier: GPL-3.0-or-later
// The window against a simulated module that misbehaves on purpose, on real time: production
// timers, the QSerialPort layer and tk86-sim. What the user sees is checked: no value that the module
// did not send, blank fields where no good reply came, and a tool that keeps working afterwards.
// COM1 is a well-behaved module; COM2 is a link that each test points at its own faulty one.
#include "app/window/frmMain.h"
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "platform/messagebox.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "sim/simfixture.h"
#include "tests/support/controls.h"
#include "tests/support/session.h"

#include "tests/support/procstats.h"
#include "tests/support/windowdriver.h"
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <QtTest>
#include <cmath>
#include <memory>
#include <sys/resource.h>

namespace {

using tests::ReplyTimeoutMs;
// Longer than any reply of the module takes to be handled: turnaround, 13 bytes at 9600 bit/s,
// quiet gap and reply timer come to under 500 ms.
constexpr int NoReplyWaitMs = 800;

} // namespace

class TestE2EFaults : public QObject, tests::WindowDriver {
    Q_OBJECT

    QTemporaryDir dir_;
    tk86::SimProcess good_, faulty_;
    tests::TestSession session_;

    QString Link(int n) const { return dir_.filePath(QStringLiteral("COM%1").arg(n)); }
    // The faulty module on COM2, with these faults (none for a good one).
    bool StartFaulty(const QStringList& faults) {
        QStringList args{QStringLiteral("--link"), Link(2)};
        for (const QString& f : faults)
            args << QStringLiteral("--fault") << f;
        faulty_.Stop();
        return faulty_.Start(args);
    }

    // Every received frame in the monitor has a correct trailer: nothing else was ever shown.
    void VerifyLoggedRepliesAreFrames() {
        const QStringList lines = w->MonitorText().split(QStringLiteral("\r\n"));
        for (int i = 0; i + 1 < lines.size(); ++i) {
            if (lines[i] != QStringLiteral("接收: ")) continue;
            const auto bytes = tk86::GetByteArrForHexString(lines[i + 1].toStdString(), " ");
            QVERIFY2(bytes && tk86::CheckCRC(*bytes, static_cast<int>(bytes->size())),
                     qPrintable(lines[i + 1]));
        }
    }

    // The good module on COM1 answers the next request with its value.
    void VerifyGoodModuleAnswers() {
        QVERIFY(Open(1));
        // Bytes the faulty line left in the receive buffer go with the next reception, as on any
        // line: let them be taken and dropped first.
        QTest::qWait(600);
        Edit("fhGPRSaddr")->setText("9");
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        QVERIFY(PressAndWait("Command12"));
        for (const char* ch : {"CH1", "CH2", "CH3", "CH4"})
            QVERIFY2(tests::Tenths().match(Edit(ch)->text()).hasMatch(), qPrintable(Edit(ch)->text()));
    }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        QVERIFY2(good_.Start({"--link", Link(1)}), qPrintable(tk86::SimProcess::ProgramPath()));
        QVERIFY(StartFaulty({}));
        // Both links exist when the window lists its ports.
        qputenv("TK86_PORTS", (Link(1) + ',' + Link(2)).toLocal8Bit());
        w = std::make_unique<frmMain>();
        w->AllowMonitor = true;
        Edit("Slaveaddr")->setText("1");
        QVERIFY(Box("ComboPort")->findText("COM2") >= 0);
    }

    void cleanupTestCase() {
        if (w) {
            w->close();
            w.reset();
        }
        faulty_.Stop();
        good_.Stop();
    }

    void init() { session_.messages.clear(); }

    // No reply that can be shown: every field the read blanked stays blank; an exception reply is
    // still logged as received. Then the good module's next reply decodes.
    void repliesWithoutValue_data() {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<bool>("logged");
        QTest::newRow("exception") << "exception" << true;
        QTest::newRow("badcrc") << "badcrc" << false;
        QTest::newRow("mute") << "mute" << false;
    }
    void repliesWithoutValue() {
        QFETCH(QString, fault);
        QFETCH(bool, logged);
        QVERIFY(StartFaulty({fault}));
        QVERIFY(Open(2));
        struct Read {
            const char* button;
            QStringList fields;
        };
        const Read reads[] = {{"Command20", {"fhGPRSaddr"}}, {"Command12", {"CH1", "CH2", "CH3", "CH4"}}};
        for (const Read& r : reads) {
            const int received = Received();
            QVERIFY(Press(r.button));
            QCOMPARE(WaitReceived(received, logged ? ReplyTimeoutMs : NoReplyWaitMs), logged);
            if (logged) QTest::qWait(300); // nothing further may come
            for (const QString& f : r.fields)
                QCOMPARE(Edit(f)->text(), QString(" "));
        }
        // A list keeps the selection it had.
        Box("bt")->setCurrentIndex(Box("bt")->findText("2400"));
        const int received = Received();
        QVERIFY(Press("Command7"));
        QCOMPARE(WaitReceived(received, logged ? ReplyTimeoutMs : NoReplyWaitMs), logged);
        QCOMPARE(Box("bt")->currentText(), QString("2400"));
        VerifyLoggedRepliesAreFrames();
        QVERIFY2(session_.Texts().isEmpty(), qPrintable(session_.Texts().join('|')));
        VerifyGoodModuleAnswers();
    }

    // Random bytes between replies: each read shows the module's value or nothing, never a value
    // made of noise.
    void noise() {
        QVERIFY(StartFaulty({"noise"}));
        QVERIFY(Open(2));
        // Noise next to a reply spoils it (dropped, field blank); most replies come through. Under a
        // heavily loaded machine more of them meet noise, so try a while for a few good ones.
        int shown = 0, tries = 0;
        for (; tries < 15 && shown < 2; ++tries) {
            const int received = Received();
            QVERIFY(Press("Command20"));
            WaitReceived(received, NoReplyWaitMs);
            QTest::qWait(300); // noise right behind the reply would still join it
            const QString text = Edit("fhGPRSaddr")->text();
            QVERIFY2(text == "1" || text == " ", qPrintable(text));
            shown += text == "1";
        }
        qInfo("noise: %d of %d reads showed the value", shown, tries);
        QVERIFY2(shown > 0, qPrintable(w->MonitorText().right(600)));
        VerifyLoggedRepliesAreFrames();
        QVERIFY(session_.Texts().isEmpty());
        VerifyGoodModuleAnswers();
    }

    // A pause in the middle of each reply: still one reply, one value, each time.
    void slowReplies() {
        QVERIFY(StartFaulty({"slow"}));
        QVERIFY(Open(2));
        for (int i = 0; i < 3; ++i) {
            Edit("fhGPRSaddr")->setText("9");
            const int received = Received();
            QVERIFY(Press("Command20"));
            QVERIFY2(WaitReceived(received), qPrintable(w->MonitorText().right(300)));
            QTest::qWait(500);
            QCOMPARE(Received(), received + 1);
            QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        }
        QVERIFY(PressAndWait("Command12"));
        for (const char* ch : {"CH1", "CH2", "CH3", "CH4"})
            QVERIFY2(tests::Tenths().match(Edit(ch)->text()).hasMatch(), qPrintable(Edit(ch)->text()));
        VerifyLoggedRepliesAreFrames();
        QVERIFY(session_.Texts().isEmpty());
    }

    // A mebibyte of noise instead of the first reply: the window keeps handling events, memory stays
    // bounded, and the next request gets its value from the same module.
    void flood() {
        QVERIFY(StartFaulty({"flood"}));
        QVERIFY(Open(2));
        const long rssBefore = procstats::RssKiB();
        QVERIFY(Press("Command20"));
        QElapsedTimer t, gap;
        t.start();
        gap.start();
        qint64 longestGap = 0;
        // The flood is over when the line has been quiet long enough for the reply timer to run.
        while (t.elapsed() < 20000) {
            QTest::qWait(20);
            longestGap = std::max(longestGap, gap.restart());
            if (tests::Find<tk86::cComm>(w, "oComm")->DataLen() == 0 && t.elapsed() > 2000 &&
                !tests::Ctl<tk86::Timer>(w, "Timer1")->Enabled())
                break;
        }
        const long rssAfter = procstats::RssKiB();
        qInfo("flood: %lld ms, longest pause of the event loop %lld ms, VmRSS %ld -> %ld KiB", t.elapsed(),
              longestGap, rssBefore, rssAfter);
        QVERIFY(longestGap < 500);
        QVERIFY(rssAfter - rssBefore < 32 * 1024);
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString(" "));
        QTest::qWait(500);
        Edit("fhGPRSaddr")->setText("9");
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        VerifyLoggedRepliesAreFrames();
        QVERIFY(session_.Texts().isEmpty());
    }

    // The device end closes after the first reply: the tool idles, a send says it failed, and the port
    // works again once the device is back.
    void vanish() {
        QVERIFY(StartFaulty({"vanish"}));
        QVERIFY(Open(2));
        QVERIFY2(PressAndWait("Command20"), qPrintable(session_.Texts().join('|') + w->MonitorText()));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        QTest::qWait(800); // the device end goes

        const double cpu = procstats::CpuSeconds();
        QElapsedTimer t;
        t.start();
        QTest::qWait(5000);
        const long used = std::lround((procstats::CpuSeconds() - cpu) * 1000);
        qInfo("vanished device: %ld ms of CPU in %lld ms", used, t.elapsed());
        QVERIFY2(used * 100 < 5 * t.elapsed(), qPrintable(QString::number(used)));

        const int sent = Sent();
        Button("Command20")->click();
        QCOMPARE(session_.Texts(), QStringList{QStringLiteral("发送失败!")});
        QCOMPARE(Sent(), sent);
        session_.messages.clear();

        // The device comes back at the same path.
        QVERIFY(StartFaulty({}));
        Button("cmdClosePort")->click();
        QCOMPARE(tests::Find<tk86::cComm>(w, "oComm")->PortOpen(), std::int16_t(0));
        Button("cmdOpenPort")->click();
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0);
        Edit("fhGPRSaddr")->setText("9");
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        QVERIFY(session_.Texts().isEmpty());
    }
};

QTEST_MAIN(TestE2EFaults)
#include "test_e2e_faults.moc"
