// SPDX-License-Identifier: GPL-3.0-or-later
// Value encodings of the register map: sensor codes, 16-bit words, tenths of a degree.
#include "device/registers.h"

#include <QtTest>

class TestRegisters : public QObject {
    Q_OBJECT
private slots:
    // Position and code differ from the third entry on: K is at position 2 but has code 16. Both
    // arrays and SensorTypes must keep the same order.
    void sensorCodes_data() {
        QTest::addColumn<int>("position");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        const int codes[] = {0, 1, 16, 17, 18, 19, 20, 21, 22, 23};
        const char* names[] = {"PT100", "PT1000", "K", "J", "R", "S", "T", "E", "B", "N"};
        for (int i = 0; i < 10; ++i)
            QTest::newRow(names[i]) << i << codes[i] << names[i];
    }
    void sensorCodes() {
        QFETCH(int, position);
        QFETCH(int, code);
        QFETCH(QString, name);
        // 0xEE is neither a position nor a code in the table, so a conversion that writes nothing
        // fails the comparison. It is set again before the way back for the same reason.
        std::uint8_t out = 0xEE;
        tk86::ListIndex_to_type(static_cast<std::uint8_t>(position), out);
        QCOMPARE(int(out), code);
        out = 0xEE;
        tk86::type_to_ListIndex(static_cast<std::uint8_t>(code), out);
        QCOMPARE(int(out), position);
        QCOMPARE(QString::fromUtf8(tk86::SensorTypes[static_cast<std::size_t>(position)].name), name);
        QVERIFY(tk86::IsSensorCode(static_cast<std::uint16_t>(code)));
    }

    // 2, 5 and 15 lie in the gap between codes 1 and 16, and 24 is one past the last code, 23.
    void unknownLeavesOutputUnchanged_data() {
        QTest::addColumn<int>("value");
        for (int v : {2, 5, 15, 24, 99, 255})
            QTest::newRow(qPrintable(QString::number(v))) << v;
    }
    void unknownLeavesOutputUnchanged() {
        QFETCH(int, value);
        // 7 is not among the tested values, so an input merely copied through would show up.
        std::uint8_t out = 7;
        tk86::type_to_ListIndex(static_cast<std::uint8_t>(value), out);
        QCOMPARE(int(out), 7);
        QVERIFY(!tk86::IsSensorCode(static_cast<std::uint16_t>(value)));
        // 2 and 5 are no sensor codes but are valid list positions, so the opposite conversion is
        // tried only from 10 up.
        if (value >= 10) {
            tk86::ListIndex_to_type(static_cast<std::uint8_t>(value), out);
            QCOMPARE(int(out), 7);
        }
    }

    // The two bytes form a signed word, high byte first: FF 9C is 65436, and less 65536 that is
    // -100.
    void words_data() {
        QTest::addColumn<int>("high");
        QTest::addColumn<int>("low");
        QTest::addColumn<int>("value");
        QTest::newRow("253") << 0x00 << 0xFD << 253;
        QTest::newRow("channel error") << 0xF8 << 0x00 << -2048;
        QTest::newRow("-100") << 0xFF << 0x9C << -100;
        QTest::newRow("-1") << 0xFF << 0xFF << -1;
        QTest::newRow("max") << 0x7F << 0xFF << 32767;
        QTest::newRow("min") << 0x80 << 0x00 << -32768;
    }
    void words() {
        QFETCH(int, high);
        QFETCH(int, low);
        QFETCH(int, value);
        std::int16_t n = 0;
        tk86::byte_to_Integer(n, static_cast<std::uint8_t>(high), static_cast<std::uint8_t>(low));
        QCOMPARE(int(n), value);
    }

    void tenths_data() {
        QTest::addColumn<int>("tenths");
        QTest::addColumn<QString>("text");
        QTest::newRow("25.3") << 253 << "25.3";
        QTest::newRow("whole") << 250 << "25";
        // -5 / 10 is 0 in integer arithmetic, which has no sign, so the minus must be produced
        // separately.
        QTest::newRow("below one") << -5 << "-0.5";
        QTest::newRow("zero") << 0 << "0";
        QTest::newRow("error value") << -2048 << "-204.8";
        QTest::newRow("-10") << -100 << "-10";
        QTest::newRow("min") << -32768 << "-3276.8";
        QTest::newRow("max") << 32767 << "3276.7";
    }
    void tenths() {
        QFETCH(int, tenths);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(tk86::TenthsText(tenths)), text);
    }

    // A code is exactly four hex digits in either case. The sign, prefix and space rows are also
    // four characters long, so a length check alone would let them through.
    void restartCodes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("code"); // -1: refused
        QTest::newRow("default") << "A55A" << 0xA55A;
        QTest::newRow("lower case") << "3c5a" << 0x3C5A;
        QTest::newRow("zero") << "0000" << 0;
        QTest::newRow("three digits") << "A55" << -1;
        QTest::newRow("five digits") << "A55A0" << -1;
        QTest::newRow("sign") << "+A55" << -1;
        QTest::newRow("prefix") << "0x5A" << -1;
        QTest::newRow("space") << " A55" << -1;
        QTest::newRow("empty") << "" << -1;
    }
    void restartCodes() {
        QFETCH(QString, text);
        QFETCH(int, code);
        const auto parsed = tk86::ParseRestartCode(text.toStdString());
        // -1 lies outside the 16-bit range, so a refusal cannot be confused with the valid code
        // "0000".
        QCOMPARE(parsed ? int(*parsed) : -1, code);
    }

    void tenthsIgnoreLocale() {
        const char* old = setlocale(LC_ALL, nullptr);
        // The name is copied because a later setlocale call may overwrite the string returned
        // here.
        const std::string saved = old ? old : "C";
        // German uses a decimal comma, so formatting that followed the locale would give "25,3".
        // Where this locale is not installed the comparison is skipped.
        if (setlocale(LC_ALL, "de_DE.UTF-8"))
            QCOMPARE(QString::fromStdString(tk86::TenthsText(253)), QStringLiteral("25.3"));
        setlocale(LC_ALL, saved.c_str());
    }
};

QTEST_APPLESS_MAIN(TestRegisters)
#include "test_registers.moc"
