// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window against the simulated module on a pseudo-terminal: production timers, the
// QSerialPort layer and tk86-sim, on real time. Every value read into its field, every setting
// written and read back through the buttons, every frame in the monitor.
#include "app/window/frmMain.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "serial/cComm.h"
#include "sim/simfixture.h"
#include "tests/support/controls.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

namespace {} // namespace

class TestE2ECommands : public QObject, tests::WindowDriver {
    Q_OBJECT
    tk86::SimProcess sim_;
    tests::TestSession session_;

private slots:
    void initTestCase() {

        // A module whose firmware restarts on a code of its own, and the setting that matches it.
        QVERIFY2(sim_.Start({"--broken", "3", "--restart-code", "3C5A"}),
                 qPrintable(tk86::SimProcess::ProgramPath()));
        tk86::SaveSetting(tk86::ExecutableBaseName(), QStringLiteral("Config"), QStringLiteral("RestartCode"),
                          QStringLiteral("3c5a"));
        // The port map is built when the window first lists the ports: the sim's terminal is COM1.
        qputenv("TK86_PORTS", sim_.DevicePath().toLocal8Bit());
        w = std::make_unique<frmMain>();
        QCOMPARE(Box("ComboPort")->itemText(0), QString("COM1"));
        Box("ComboPort")->setCurrentIndex(0);
        Box("Combt")->setCurrentIndex(Box("Combt")->findText("9600"));
        w->findChild<QPushButton*>("cmdOpenPort")->click();
        QVERIFY(tests::Find<tk86::cComm>(w, "oComm")->PortOpen() != 0);
        Edit("Slaveaddr")->setText("1");
    }

    void cleanupTestCase() {
        w.reset();
        sim_.Stop();
    }

    void cleanup() { QVERIFY2(session_.Texts().isEmpty(), qPrintable(session_.Texts().join('|'))); }

    void readTemperatures() {
        QVERIFY(PressAndWait("Command12"));
        for (const char* ch : {"CH1", "CH2", "CH4"})
            QVERIFY2(tests::Tenths().match(Edit(ch)->text()).hasMatch(), qPrintable(Edit(ch)->text()));
        QCOMPARE(Edit("CH3")->text(), QStringLiteral("错误"));
        Edit("CH1")->clear();
        QVERIFY(PressAndWait("Command8"));
        QVERIFY(tests::Tenths().match(Edit("CH1")->text()).hasMatch());
        QVERIFY(PressAndWait("Command10"));
        QCOMPARE(Edit("CH3")->text(), QStringLiteral("错误"));
    }

    void readModuleValues() {
        QVERIFY(PressAndWait("Command37"));
        QVERIFY2(tests::Tenths().match(Edit("device_Temp")->text()).hasMatch(),
                 qPrintable(Edit("device_Temp")->text()));
        QVERIFY(PressAndWait("Command29"));
        bool ok = false;
        const int id = Edit("random_ID")->text().toInt(&ok);
        QVERIFY(ok && id >= 0 && id <= 65535);
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("1"));
        QVERIFY(PressAndWait("Command7"));
        QCOMPARE(Box("bt")->currentText(), QString("9600"));
        QVERIFY(PressAndWait("Command65"));
        QCOMPARE(Box("usart_stop")->currentText(), QString("1.0"));
        QVERIFY(PressAndWait("Command55"));
        QCOMPARE(Box("usart_PS")->currentText(), QString("NONE"));
    }

    void offsetsOneByOne() {
        const char* fields[] = {"just1", "just2", "just3", "just4"};
        const char* writes[] = {"Command3", "Command13", "Command15", "Command17"};
        const char* reads[] = {"Command2", "Command14", "Command16", "Command18"};
        const char* values[] = {"1.5", "-0.5", "12.7", "-12.8"};
        for (int i = 0; i < 4; ++i) {
            Edit(fields[i])->setText(values[i]);
            QVERIFY(PressAndWait(writes[i]));
            Edit(fields[i])->setText("0");
            QVERIFY(PressAndWait(reads[i]));
            QCOMPARE(Edit(fields[i])->text(), QString(values[i]));
        }
    }

    void offsetsAllAtOnce() {
        Edit("just1")->setText("0.3");
        Edit("just2")->setText(" 0.4 ");
        Edit("just3")->setText("-0.3");
        Edit("just4")->setText("2.55"); // 25.5 tenths, rounded to 26
        QVERIFY(PressAndWait("Command19"));
        w->findChild<QPushButton*>("Command24")->click(); // Reset: all "0"
        QVERIFY(PressAndWait("Command22"));
        QCOMPARE(Edit("just1")->text(), QString("0.3"));
        QCOMPARE(Edit("just2")->text(), QString("0.4"));
        QCOMPARE(Edit("just3")->text(), QString("-0.3"));
        QCOMPARE(Edit("just4")->text(), QString("2.6"));
    }

    void typesOneByOne() {
        const char* lists[] = {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"};
        const char* writes[] = {"Command26", "Command41", "Command32", "Command34"};
        const char* reads[] = {"Command27", "Command40", "Command31", "Command33"};
        const char* names[] = {"K", "PT1000", "N", "B"};
        for (int i = 0; i < 4; ++i) {
            Box(lists[i])->setCurrentIndex(Box(lists[i])->findText(names[i]));
            QVERIFY(PressAndWait(writes[i]));
            Box(lists[i])->setCurrentIndex(0);
            QVERIFY(PressAndWait(reads[i]));
            QCOMPARE(Box(lists[i])->currentText(), QString(names[i]));
        }
    }

    void typesAllAtOnce() {
        const char* lists[] = {"IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4"};
        const char* names[] = {"PT100", "J", "R", "E"};
        for (int i = 0; i < 4; ++i)
            Box(lists[i])->setCurrentIndex(Box(lists[i])->findText(names[i]));
        QVERIFY(PressAndWait("Command25"));
        QVERIFY(PressAndWait("Command28"));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(Box(lists[i])->currentText(), QString(names[i]));
    }

    // The internal temperature read, then CH1's 400 to 560 ms later, while the first reply is held
    // or its timer runs: each reply shows in its own field, never in the other's.
    void replyStaysWithItsRequest() {
        for (int i = 0; i < 8; ++i) {
            const int gap = 400 + 20 * i;
            w->findChild<QPushButton*>("Command37")->click();
            QTest::qWait(gap);
            QVERIFY(PressAndWait("Command8"));
            QTest::qWait(700); // anything still to come
            bool ok = false;
            const double ch1 = Edit("CH1")->text().toDouble(&ok);
            // CH1 is a PT100 near 23.5; the module's internal temperature is near 30.
            QVERIFY2(
                ok && ch1 > 21.0 && ch1 < 26.0,
                qPrintable(QStringLiteral("gap %1 ms: CH1 shows '%2'").arg(gap).arg(Edit("CH1")->text())));
            const double internal = Edit("device_Temp")->text().toDouble(&ok);
            QVERIFY2(ok && internal > 28.0 && internal < 32.0,
                     qPrintable(QStringLiteral("gap %1 ms: device_Temp shows '%2'")
                                    .arg(gap)
                                    .arg(Edit("device_Temp")->text())));
        }
    }

    void restartWithNewAddress() {
        Edit("fhGPRSaddr")->setText("7");
        QVERIFY(PressAndWait("Command21"));
        // The new address takes effect with the restart.
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("7"));
        const int sent = Sent();
        w->findChild<QPushButton*>("Command38")->click();
        QCOMPARE(Sent(), sent + 1);
        QVERIFY(w->MonitorText().contains(QStringLiteral("01 06 00 25 3C 5A")));
        QTest::qWait(1000); // whatever the module says before it restarts

        Edit("Slaveaddr")->setText("7");
        QVERIFY(PressAndWait("Command29"));
        QVERIFY(!Edit("random_ID")->text().trimmed().isEmpty());
        QVERIFY(PressAndWait("Command20"));
        QCOMPARE(Edit("fhGPRSaddr")->text(), QString("7"));

        // The old address is no longer answered.
        Edit("Slaveaddr")->setText("1");
        const int received = Received();
        w->findChild<QPushButton*>("Command37")->click();
        QTest::qWait(1500);
        QCOMPARE(Received(), received);
        QCOMPARE(Edit("device_Temp")->text(), QString(" "));
    }
};

QTEST_MAIN(TestE2ECommands)
#include "test_e2e_commands.moc"
