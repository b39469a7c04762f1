// SPDX-License-Identifier: GPL-3.0-or-later
// Reading stored list positions and port list entries.
#include "app/window/portentry.h"
#include "app/window/settingtext.h"

#include <QtTest>

// Checks two small text conversions by value alone, with no window or port opened. Each slot
// ending in _data fills a table, and Qt Test runs the slot of the same name once per row, fetching
// the columns by name. Stored positions are read one way, while port entries are checked in both
// directions and then against texts that must be refused.
class TestSettingText : public QObject {
    Q_OBJECT
private slots:
    // Text that is not wholly a decimal int gives 0, so 2147483648 neither wraps nor stops at the
    // maximum. A negative such as -1 is kept. The smallest value is written as a subtraction
    // because 2147483648 does not fit an int literal, and the column needs an int.
    void storedIndex_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<int>("index");
        QTest::newRow("zero") << "0" << 0;
        QTest::newRow("eleven") << "11" << 11;
        QTest::newRow("minus one") << "-1" << -1;
        QTest::newRow("plus sign") << "+3" << 3;
        QTest::newRow("leading zeros") << "007" << 7;
        QTest::newRow("blanks around") << "  4 " << 4;
        QTest::newRow("largest") << "2147483647" << 2147483647;
        QTest::newRow("smallest") << "-2147483648" << int(-2147483647 - 1);
        QTest::newRow("beyond 32 bits") << "2147483648" << 0;
        QTest::newRow("far beyond") << "99999999999999999999" << 0;
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("sign only") << "-" << 0;
        QTest::newRow("letters") << "abc" << 0;
        QTest::newRow("trailing letters") << "3x" << 0;
        QTest::newRow("fraction") << "2.5" << 0;
        QTest::newRow("blank inside") << "1 2" << 0;
        QTest::newRow("hex") << "0x10" << 0;
        QTest::newRow("full-width digit") << "３" << 0;
    }
    void storedIndex() {
        QFETCH(QString, stored);
        QFETCH(int, index);
        QCOMPARE(tk86::StoredIndex(stored), index);
    }

    void entryText_data() {
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("text");
        QTest::newRow("1") << 1 << "COM1";
        QTest::newRow("7") << 7 << "COM7";
        QTest::newRow("12") << 12 << "COM12";
        QTest::newRow("100") << 100 << "COM100";
    }
    // Goes there and back: 12 gives "COM12", which must give 12 again.
    void entryText() {
        QFETCH(int, port);
        QFETCH(QString, text);
        QCOMPARE(tk86::PortEntryText(port), text);
        QCOMPARE(tk86::PortNumberOf(text), std::optional<std::int32_t>(port));
    }

    // Near misses: "COM3a" must not pass as port 3, and the sign that a stored index may carry is
    // refused here.
    void notAnEntry_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << "";
        QTest::newRow("COM alone") << "COM";
        QTest::newRow("lower case") << "com3";
        QTest::newRow("device path") << "/dev/ttyS0";
        QTest::newRow("letters after") << "COM3a";
        QTest::newRow("sign") << "COM-3";
    }
    // Refusal is an empty optional, distinct from any number, unlike the 0 of StoredIndex.
    void notAnEntry() {
        QFETCH(QString, text);
        QCOMPARE(tk86::PortNumberOf(text), std::nullopt);
    }
};

QTEST_MAIN(TestSettingText)
#include "test_settingtext.moc"
