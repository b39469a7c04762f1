// SPDX-License-Identifier: GPL-3.0-or-later
// Line parameter tables and the exact rate-to-code search.
#include "serial/Global.h"

#include <QtTest>

namespace G = tk86::Global;

// Checks the process-wide line parameter tables, which are filled once in initTestCase and then
// read by the other slots, so those slots depend on that call having run first.
class TestGlobal : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        QVERIFY(!G::TablesReady);
        QCOMPARE(G::BaudToCode(-1), -1); // nothing matches before the tables are filled
        G::InitTables();
        QVERIFY(G::TablesReady);
    }

    // The code is also the rate's index: 50 gives 0. The search is exact, so 9601 gives -1 rather
    // than the code of 9600.
    void baudToCode_data() {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code");
        QTest::newRow("9600") << 9600 << 12;
        QTest::newRow("115200") << 115200 << 16;
        QTest::newRow("50") << 50 << 0;
        QTest::newRow("921600") << 921600 << 19;
        QTest::newRow("300") << 300 << 5;
        QTest::newRow("43000") << 43000 << -1;
        QTest::newRow("56000") << 56000 << -1;
        QTest::newRow("0") << 0 << -1;
        QTest::newRow("-1") << -1 << -1;
        QTest::newRow("9601") << 9601 << -1;
    }
    void baudToCode() {
        QFETCH(int, rate);
        QFETCH(int, code);
        QCOMPARE(G::BaudToCode(rate), code);
        // Only a found code is turned back into its rate, as -1 stands for no match.
        if (code >= 0) QCOMPARE(G::CodeToBaud(code), rate);
    }

    void modeWords() {
        // 8 data bits, 1 stop bit, no parity; 8 data bits, 2 stop bits, even parity
        QCOMPARE(G::ParityCodes[0] | G::DataBitsCodes[3] | G::StopBitsCodes[0], 3);
        // DataBitsCodes[3] adds no bits beyond 3, so parity and stop bits must supply the other 28
        // of 31.
        QCOMPARE(G::ParityCodes[1] | G::DataBitsCodes[3] | G::StopBitsCodes[1], 31);
        QCOMPARE(G::ParityNames[2], std::string("Odd"));
        QCOMPARE(int(G::ParityCodes[2]), 8);
    }

    void secondInitKeepsTables() {
        // A second fill would overwrite this marker.
        G::BaudNames[0] = "marker";
        G::InitTables();
        QCOMPARE(G::BaudNames[0], std::string("marker"));
        // The tables outlive this slot, so the entry is put back.
        G::BaudNames[0] = "50";
    }
};

QTEST_APPLESS_MAIN(TestGlobal)
#include "test_global.moc"
