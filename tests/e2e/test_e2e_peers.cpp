// SPDX-License-Identifier: GPL-3.0-or-later
// The whole window against a line of modules served by pymodbus (a Modbus stack nobody here wrote)
// behind a gateway speaking RTU over TCP on 127.0.0.1, on real time: each station's channels, ID and
// internal temperature read from the window, a station with no module, and the data logger logging
// stations 1 and 2, a row each with that module's values. Skipped without python3-pymodbus.
#include "app/logger/frmLogger.h"
#include "app/window/frmMain.h"
#include "tests/support/pymodbusserver.h"
#include "tests/support/session.h"
#include "tests/support/windowdriver.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// What pymodbus_gateway.py's modules hold, as the window shows it.
struct Module {
    const char* station;
    QStringList channels;
    const char* id;
    const char* internal;
};
const Module One{"1", {"23.5", "25.3", "350.7", "249.5"}, "4660", "30.1"};
const Module Two{"2", {"-10.5", "100", "错误", "451.2"}, "48879", "-5.2"};

} // namespace

Q_DECLARE_METATYPE(Module)

namespace {

QStringList Lines(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return {};
    QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    return lines;
}

} // namespace

class TestE2EPeers : public QObject, tests::WindowDriver {
    Q_OBJECT
    tests::PyModbusServer server_;
    tests::TestSession session_;
    QTemporaryDir dir_;
    QString path_;

    QString Status(const char* name) const { return tests::Ctl<QLabel>(w, name)->text(); }

private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        if (!tests::PyModbusPresent()) QSKIP("pymodbus is not installed (python3-pymodbus)");
        QVERIFY2(server_.Start(true, QStringLiteral("1,2")), qPrintable(server_.Errors()));
        path_ = QStringLiteral("tcp://127.0.0.1:%1").arg(server_.Port());
        qputenv("TK86_PORTS", path_.toLatin1());
        w = std::make_unique<frmMain>();
        QCOMPARE(Box("ComboPort")->count(), 1);
        QVERIFY(Open(1));
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusPort"), QStringLiteral("COM1 (%1) 网关 已打开").arg(path_),
                                  5000);
    }
    void cleanupTestCase() {
        w.reset();
        server_.Stop();
    }
    void cleanup() { session_.messages.clear(); }

    // "读取所有", the ID and the internal temperature of each station in turn: that module's values.
    void readsEachStation_data() {
        QTest::addColumn<Module>("module");
        QTest::newRow("station 1") << One;
        QTest::newRow("station 2") << Two;
    }
    void readsEachStation() {
        QFETCH(Module, module);
        Edit("Slaveaddr")->setText(module.station);
        QVERIFY(PressAndWait("Command12"));
        for (int ch = 1; ch <= 4; ++ch)
            QCOMPARE(Edit(QStringLiteral("CH%1").arg(ch))->text(), module.channels[ch - 1]);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        QVERIFY(PressAndWait("Command29"));
        QCOMPARE(Edit("random_ID")->text(), QString::fromLatin1(module.id));
        QVERIFY(PressAndWait("Command37"));
        QCOMPARE(Edit("device_Temp")->text(), QString::fromLatin1(module.internal));
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
        QVERIFY(session_.messages.isEmpty());
    }

    // Station 3 has no module and the gateway sends nothing: no reply, the fields stay blank, and
    // the next station is read as before.
    void aStationWithNoModule() {
        Edit("Slaveaddr")->setText("3");
        tests::Ctl<QLabel>(w, "statusOutcome")->clear();
        QVERIFY(Press("Command12"));
        QTRY_COMPARE_WITH_TIMEOUT(Status("statusOutcome"), QStringLiteral("无应答"), 5000);
        for (int ch = 1; ch <= 4; ++ch)
            QCOMPARE(Edit(QStringLiteral("CH%1").arg(ch))->text().trimmed(), QString());
        Edit("Slaveaddr")->setText("2");
        QVERIFY(PressAndWait("Command12"));
        QCOMPARE(Edit("CH1")->text(), Two.channels[0]);
        QCOMPARE(Status("statusOutcome"), QStringLiteral("应答正常"));
    }

    // The logger through the gateway, stations 1 and 2: a row per station per cycle, in the order
    // listed, with that module's values.
    void logsBothStations() {
        Edit("Slaveaddr")->setText("1");
        w->findChild<QAction*>(QStringLiteral("actionDataLogger"))->trigger();
        auto* log = w->findChild<frmLogger*>(QStringLiteral("frmLogger"));
        QVERIFY(log);
        const QString file = dir_.filePath(QStringLiteral("peers.csv"));
        log->findChild<QLineEdit*>(QStringLiteral("logStations"))->setText(QStringLiteral("2,1"));
        log->findChild<QSpinBox*>(QStringLiteral("logInterval"))->setValue(2);
        log->findChild<QLineEdit*>(QStringLiteral("logFile"))->setText(file);
        QVERIFY(log->StartLogging());
        QVERIFY(QTest::qWaitFor([&] { return Lines(file).size() >= 7; }, 20000));
        log->StopLogging();
        QCOMPARE(Edit("Slaveaddr")->text(), QStringLiteral("1"));
        const QStringList lines = Lines(file);
        QCOMPARE(lines.value(0), QStringLiteral("time,station,CH1,CH2,CH3,CH4,device_temp"));
        const QRegularExpression stamp(
            QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d$"));
        for (int i = 1; i < lines.size(); ++i) {
            const Module& m = i % 2 ? Two : One;
            QStringList cells = lines[i].split(QLatin1Char(','));
            QVERIFY2(stamp.match(cells.value(0)).hasMatch(), qPrintable(lines[i]));
            cells.removeFirst();
            QStringList channels = m.channels;
            channels.replaceInStrings(QStringLiteral("错误"), QString());
            QCOMPARE(cells, QStringList{QString::fromLatin1(m.station)} + channels + QStringList{m.internal});
        }
        QCOMPARE(log->Cycle().Stats().missed, 0);
        QVERIFY(Count(QStringLiteral("02 03 00 28 00 04")) >= (lines.size() - 1) / 2);
    }
};

QTEST_MAIN(TestE2EPeers)
#include "test_e2e_peers.moc"
