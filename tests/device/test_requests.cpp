// SPDX-License-Identifier: GPL-3.0-or-later
// Request building: number reading, the value encodings, and the request of every command button.
#include "codec/hexframe.h"
#include "device/commands.h"
#include "device/requests.h"
#include "fakeinputs.h"

#include <QtTest>
#include <cmath>

using tk86::Refusal;

// Makes the enum storable in a QVariant so that it can be a test data column. The macro has to
// stand at global scope with the full type name.
Q_DECLARE_METATYPE(tk86::Refusal)

class TestRequests : public QObject {
    Q_OBJECT
private slots:
    // The accepted form is an optional sign, digits with at most one point, at least one digit,
    // and blanks only around the number.
    void parseDecimal_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<double>("value");
        QTest::newRow("whole") << "1" << true << 1.0;
        QTest::newRow("fraction") << "2.5" << true << 2.5;
        QTest::newRow("negative") << "-0.5" << true << -0.5;
        QTest::newRow("plus sign") << "+3" << true << 3.0;
        QTest::newRow("leading point") << ".5" << true << 0.5;
        QTest::newRow("trailing point") << "5." << true << 5.0;
        QTest::newRow("spaces around") << "  12.7  " << true << 12.7;
        QTest::newRow("tabs around") << "\t7\t" << true << 7.0;
        QTest::newRow("leading zeros") << "007" << true << 7.0;
        QTest::newRow("empty") << "" << false << 0.0;
        QTest::newRow("blank left by a read") << " " << false << 0.0;
        // strtod would accept this and also the hex, inf and nan rows, so a parser built on it
        // needs its own check of the characters.
        QTest::newRow("exponent") << "1e3" << false << 0.0;
        QTest::newRow("hex") << "0x10" << false << 0.0;
        QTest::newRow("comma decimal") << "1,5" << false << 0.0;
        // This character is a digit in Unicode but several bytes in UTF-8; only ASCII digits
        // count.
        QTest::newRow("full-width digit") << QString::fromUtf8("１") << false << 0.0;
        QTest::newRow("two points") << "1.2.3" << false << 0.0;
        QTest::newRow("two signs") << "--1" << false << 0.0;
        QTest::newRow("sign only") << "-" << false << 0.0;
        QTest::newRow("point only") << "." << false << 0.0;
        QTest::newRow("inner space") << "1 2" << false << 0.0;
        QTest::newRow("trailing sign") << "1-" << false << 0.0;
        QTest::newRow("inf") << "inf" << false << 0.0;
        QTest::newRow("nan") << "nan" << false << 0.0;
        QTest::newRow("unit") << "5C" << false << 0.0;
    }
    void parseDecimal() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(double, value);
        const auto got = tk86::ParseDecimal(text.toStdString());
        QCOMPARE(got.has_value(), ok);
        // The value is compared only where one exists, as dereferencing an empty optional is
        // undefined. QCOMPARE allows doubles a tiny relative difference, which 12.7 may need.
        if (ok) QCOMPARE(*got, value);
    }

    // A tie goes to the even neighbour: 1.5 and 2.5 both give 2. std::round would give 3 for 2.5,
    // and adding a half before truncating fails on the negative rows.
    void roundHalfEven_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("rounded");
        QTest::newRow("0.5") << 0.5 << 0.0;
        QTest::newRow("1.5") << 1.5 << 2.0;
        QTest::newRow("2.5") << 2.5 << 2.0;
        QTest::newRow("-0.5") << -0.5 << 0.0;
        QTest::newRow("-1.5") << -1.5 << -2.0;
        QTest::newRow("-2.5") << -2.5 << -2.0;
        QTest::newRow("2.4") << 2.4 << 2.0;
        QTest::newRow("2.6") << 2.6 << 3.0;
        QTest::newRow("-2.6") << -2.6 << -3.0;
        QTest::newRow("25.5") << 25.5 << 26.0;
        QTest::newRow("24.5") << 24.5 << 24.0;
    }
    void roundHalfEven() {
        QFETCH(double, value);
        QFETCH(double, rounded);
        QCOMPARE(tk86::RoundHalfEven(value), rounded);
    }

    // The station address and the address value share one rule: a whole number 0..255. A fraction is
    // refused, not rounded: "0.5" rounded would broadcast.
    void wholeByte_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("value"); // -1: refused
        QTest::newRow("broadcast") << "0" << 0;
        QTest::newRow("1") << "1" << 1;
        QTest::newRow("255") << "255" << 255;
        QTest::newRow("spaces") << " 17 " << 17;
        // The fraction is judged by its value, not by the presence of a point, so 7.0 is whole.
        QTest::newRow("zero fraction") << " 7.0 " << 7;
        QTest::newRow("1.5") << "1.5" << -1;
        QTest::newRow("2.5") << "2.5" << -1;
        // Rounding first would give 255 and let it in; the test for a whole number must look at
        // the value as typed.
        QTest::newRow("255.4") << "255.4" << -1;
        QTest::newRow("0.5") << "0.5" << -1;
        QTest::newRow("-0.4") << "-0.4" << -1;
        QTest::newRow("-0.5") << "-0.5" << -1;
        QTest::newRow("255.5") << "255.5" << -1;
        QTest::newRow("256") << "256" << -1;
        // Cut to one byte, 258 would become 2 and 300 would become 44, so a different station
        // would be addressed. The range must be checked before narrowing.
        QTest::newRow("258") << "258" << -1;
        QTest::newRow("300") << "300" << -1;
        QTest::newRow("-1") << "-1" << -1;
        QTest::newRow("-0.6") << "-0.6" << -1;
        QTest::newRow("text") << "abc" << -1;
        QTest::newRow("empty") << "" << -1;
        QTest::newRow("blank") << " " << -1;
        QTest::newRow("hex") << "0x1" << -1;
    }
    void wholeByte() {
        QFETCH(QString, text);
        QFETCH(int, value);
        const auto station = tk86::ParseStation(text.toStdString());
        const auto address = tk86::ParseAddressValue(text.toStdString());
        // Both parsers get the same text, so a change to only one of them fails here.
        QCOMPARE(station.has_value(), value >= 0);
        QCOMPARE(address.has_value(), value >= 0);
        if (value >= 0) {
            QCOMPARE(int(*station), value);
            QCOMPARE(int(*address), value);
        }
    }

    // The text is multiplied by ten, rounded half to even and must then fit a signed 16-bit
    // register. The limits are therefore -3276.8 and 3276.7.
    void offset_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("tenths");
        QTest::newRow("-0.5") << "-0.5" << true << -5;
        QTest::newRow("12.7") << "12.7" << true << 127;
        QTest::newRow("-12.8") << "-12.8" << true << -128;
        // 25.5 tenths lie midway between 25 and 26 and go to the even 26; 24.5 in the next row
        // goes to 24.
        QTest::newRow("2.55 rounds up") << "2.55" << true << 26;
        QTest::newRow("2.45 rounds down") << "2.45" << true << 24;
        QTest::newRow("0") << "0" << true << 0;
        QTest::newRow("0.04") << "0.04" << true << 0;
        // -0.5 tenths round to the even neighbour, 0, so a small negative offset is accepted and
        // sent as zero.
        QTest::newRow("-0.05") << "-0.05" << true << 0;
        QTest::newRow("beyond the advised range") << "100" << true << 1000;
        QTest::newRow("top") << "3276.7" << true << 32767;
        QTest::newRow("bottom") << "-3276.8" << true << -32768;
        // 32767.4 tenths round down to 32767, which still fits. 3276.76 below gives 32767.6,
        // rounds to 32768 and is refused, so the range applies to the rounded number.
        QTest::newRow("3276.74") << "3276.74" << true << 32767;
        QTest::newRow("above top") << "3276.8" << false << 0;
        QTest::newRow("below bottom") << "-3276.9" << false << 0;
        QTest::newRow("rounds above top") << "3276.76" << false << 0;
        // The range has to be tested while the number is still a double, since converting one that
        // does not fit into an integer is undefined in C++.
        QTest::newRow("huge") << "99999999999999999999" << false << 0;
        QTest::newRow("blank left by a read") << " " << false << 0;
        QTest::newRow("empty") << "" << false << 0;
        QTest::newRow("comma") << "1,5" << false << 0;
        QTest::newRow("exponent") << "1e1" << false << 0;
    }
    void offset() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, tenths);
        const auto got = tk86::ParseOffset(text.toStdString());
        QCOMPARE(got.has_value(), ok);
        if (ok) QCOMPARE(int(*got), tenths);
    }

    // Every button: the request text (templates as written), the bytes on the wire with their trailer,
    // the pending code and what the button blanks.
    void buttons_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("blanks"); // "text:CH1,CH2" or "sel:IN_Type1", empty for none

        // Ends in a semicolon so that a row can append further controls directly.
        const QString s1 = "Slaveaddr=1;";
        // A row gives both the request text and the wire bytes because they come from different
        // steps: BuildRequest fills the template, and CompleteFrame turns it into bytes and adds
        // the CRC.
        auto row = [&](const char* tag, const char* button, const QString& inputs, const char* text,
                       const char* wire, int pending, const char* blanks) {
            QTest::newRow(tag) << button << inputs << text << wire << pending << blanks;
        };
        row("CH1", "Command8", s1, "01 03 00 28 00 01", "01 03 00 28 00 01 04 02", 2, "text:CH1");
        row("CH2", "Command9", s1, "01 03 00 29 00 01", "01 03 00 29 00 01 55 C2", 3, "text:CH2");
        row("CH3", "Command10", s1, "01 03 00 2A 00 01", "01 03 00 2A 00 01 A5 C2", 4, "text:CH3");
        row("CH4", "Command11", s1, "01 03 00 2B 00 01", "01 03 00 2B 00 01 F4 02", 5, "text:CH4");
        // A single request starting at 0x28 with count 4 covers the registers 0x28 to 0x2B that
        // the four buttons above read one by one.
        row("all temperatures", "Command12", s1, "01 03 00 28 00 04", "01 03 00 28 00 04 C4 01", 6,
            "text:CH1,CH2,CH3,CH4");

        row("read offset 1", "Command2", s1, "01 03 01 F4 00 01", "01 03 01 F4 00 01 C4 04", 31,
            "text:just1");
        row("read offset 2", "Command14", s1, "01 03 01 F5 00 01", "01 03 01 F5 00 01 95 C4", 32,
            "text:just2");
        row("read offset 3", "Command16", s1, "01 03 01 F6 00 01", "01 03 01 F6 00 01 65 C4", 33,
            "text:just3");
        row("read offset 4", "Command18", s1, "01 03 01 F7 00 01", "01 03 01 F7 00 01 34 04", 34,
            "text:just4");
        row("read all offsets", "Command22", s1, "01 03 01 F4 00 04", "01 03 01 F4 00 04 04 07", 35,
            "text:just1,just2,just3,just4");
        // -0.5 is -5 tenths, and 65536 - 5 is 65531, or FFFB. A write expects no values back, so
        // its pending code is 0 and it blanks nothing.
        row("offset -0.5", "Command3", s1 + "just1=-0.5", "01 06 01 F4 FF FB", "01 06 01 F4 FF FB C9 B7", 0,
            "");
        row("offset 12.7", "Command13", s1 + "just2=12.7", "01 06 01 F5 00 7F", "01 06 01 F5 00 7F D9 E4", 0,
            "");
        // -128 must be extended to the full word FF80; sent as 0080 it would set +12.8.
        row("offset -12.8", "Command15", s1 + "just3=-12.8", "01 06 01 F6 FF 80", "01 06 01 F6 FF 80 28 54",
            0, "");
        // 2.55 is 25.5 tenths, rounded to 26, or 1A. With 2.45 below, 24.5 becomes 24, or 18, so
        // the rounding rule is checked through to the wire.
        row("offset 2.55", "Command17", s1 + "just4=2.55", "01 06 01 F7 00 1A", "01 06 01 F7 00 1A B8 0F", 0,
            "");
        row("offset 2.45", "Command3", s1 + "just1=2.45", "01 06 01 F4 00 18", "01 06 01 F4 00 18 C9 CE", 0,
            "");
        row("offset top", "Command3", s1 + "just1=3276.7", "01 06 01 F4 7F FF", "01 06 01 F4 7F FF A9 B4", 0,
            "");
        row("offset bottom", "Command3", s1 + "just1=-3276.8", "01 06 01 F4 80 00", "01 06 01 F4 80 00 A8 04",
            0, "");
        // Function 10 writes several registers: start 01F4, count 0004, then 08 data bytes. The
        // four words follow in channel order: 5, -5, 0 and 127 tenths.
        row("all offsets", "Command19", s1 + "just1=0.5;just2=-0.5;just3=0;just4=12.7",
            "01 10 01 F4 00 04 08 00 05 FF FB 00 00 00 7F",
            "01 10 01 F4 00 04 08 00 05 FF FB 00 00 00 7F E3 0E", 0, "");

        row("read type 1", "Command27", s1, "01 03 00 DC 00 01", "01 03 00 DC 00 01 45 F0", 11,
            "sel:IN_Type1");
        row("read type 2", "Command40", s1, "01 03 00 DD 00 01", "01 03 00 DD 00 01 14 30", 12,
            "sel:IN_Type2");
        row("read type 3", "Command31", s1, "01 03 00 DE 00 01", "01 03 00 DE 00 01 E4 30", 13,
            "sel:IN_Type3");
        row("read type 4", "Command33", s1, "01 03 00 DF 00 01", "01 03 00 DF 00 01 B5 F0", 14,
            "sel:IN_Type4");
        // The template's lower-case "dc" stays in the request text, while the wire column is upper
        // case because it is printed from the bytes. This button blanks the lists as text, unlike
        // the four single reads, which clear the selection.
        row("read all types", "Command28", s1, "01 03 00 dc 00 04", "01 03 00 DC 00 04 85 F3", 15,
            "text:IN_Type1,IN_Type2,IN_Type3,IN_Type4");
        row("type PT100", "Command26", s1 + "IN_Type1#0", "01 06 00 DC 00 00", "01 06 00 DC 00 00 48 30", 0,
            "");
        row("type PT1000", "Command41", s1 + "IN_Type2#1", "01 06 00 DD 00 01", "01 06 00 DD 00 01 D8 30", 0,
            "");
        // The list position is translated before sending: position 2 is K, with code 16, or 10
        // hex. Position 9, N, becomes 23, or 17 hex.
        row("type K", "Command32", s1 + "IN_Type3#2", "01 06 00 DE 00 10", "01 06 00 DE 00 10 E8 3C", 0, "");
        row("type N", "Command34", s1 + "IN_Type4#9", "01 06 00 DF 00 17", "01 06 00 DF 00 17 F8 3E", 0, "");
        // The positions 0, 1, 2 and 9 become the words 0000, 0001, 0010 and 0017, in the order of
        // the inputs.
        row("all types", "Command25", s1 + "IN_Type1#0;IN_Type2#1;IN_Type3#2;IN_Type4#9",
            "01 10 00 dc 00 04 08 00 00 00 01 00 10 00 17",
            "01 10 00 DC 00 04 08 00 00 00 01 00 10 00 17 18 DF", 0, "");

        row("read address", "Command20", s1, "01 03 00 1e 00 01", "01 03 00 1E 00 01 E4 0C", 9,
            "text:fhGPRSaddr");
        row("address 255", "Command21", s1 + "fhGPRSaddr=255", "01 06 00 1e 00 FF", "01 06 00 1E 00 FF A9 8C",
            0, "");
        // Zero is accepted as a new address, under the same rule as the station itself.
        row("address 0", "Command21", s1 + "fhGPRSaddr=0", "01 06 00 1e 00 00", "01 06 00 1E 00 00 E9 CC", 0,
            "");

        // Unlike the other reads, this one blanks nothing, so its expected text is empty.
        row("read baud", "Command7", s1, "01 03 00 1f 00 01", "01 03 00 1F 00 01 B5 CC", 10, "");
        // The rate is sent as its position in the list, without a translation such as sensor types
        // need; position 11 goes out as 0B.
        row("baud 9600", "Command6", s1 + "bt#5", "01 06 00 1f 00 05", "01 06 00 1F 00 05 78 0F", 0, "");
        row("baud 115200", "Command6", s1 + "bt#11", "01 06 00 1f 00 0B", "01 06 00 1F 00 0B F9 CB", 0, "");
        row("read stop bits", "Command65", s1, "01 03 00 22 00 01", "01 03 00 22 00 01 24 00", 50,
            "sel:usart_stop");
        row("stop bits 2.0", "Command64", s1 + "usart_stop#2", "01 06 00 22 00 02", "01 06 00 22 00 02 A8 01",
            0, "");
        row("read parity", "Command55", s1, "01 03 00 23 00 01", "01 03 00 23 00 01 75 C0", 51,
            "sel:usart_PS");
        row("parity ODD", "Command60", s1 + "usart_PS#1", "01 06 00 23 00 01", "01 06 00 23 00 01 B9 C0", 0,
            "");

        row("internal temperature", "Command37", s1, "01 03 00 20 00 01", "01 03 00 20 00 01 85 C0", 18,
            "text:device_Temp");
        row("ID", "Command29", s1, "01 03 00 21 00 01", "01 03 00 21 00 01 D4 00", 8, "text:random_ID");
        // The two value bytes are the code A55A, the one tagged default in the restart code tests.
        row("restart", "Command38", s1, "01 06 00 25 A5 5A", "01 06 00 25 A5 5A 63 6A", 0, "");

        row("broadcast", "Command8", "Slaveaddr=0", "00 03 00 28 00 01", "00 03 00 28 00 01 05 D3", 2,
            "text:CH1");
        row("station 255", "Command8", "Slaveaddr=255", "FF 03 00 28 00 01", "FF 03 00 28 00 01 11 DC", 2,
            "text:CH1");
        // The blanks are dropped when the number is read, and the station always takes two hex
        // digits in the text.
        row("station with spaces", "Command8", "Slaveaddr= 2 ", "02 03 00 28 00 01",
            "02 03 00 28 00 01 04 31", 2, "text:CH1");
    }
    void buttons() {
        QFETCH(QString, button);
        QFETCH(QString, inputs);
        QFETCH(QString, text);
        QFETCH(QString, wire);
        QFETCH(int, pending);
        QFETCH(QString, blanks);

        const tk86::CommandRow* row = tk86::FindCommand(button.toStdString());
        // Stops the row if the button name is unknown, before the pointer is dereferenced.
        QVERIFY(row);
        const auto result = tk86::BuildRequest(*row, FakeInputs(inputs));
        QVERIFY(result.ok());
        QCOMPARE(QString::fromStdString(result.text), text);
        // The station is returned as a number besides being in the text. Reading the first two
        // digits as hex shows that both agree: "FF" is 255.
        QCOMPARE(int(result.station), std::stoi(result.text.substr(0, 2), nullptr, 16));
        const auto frame = tk86::CompleteFrame(result.text);
        // CompleteFrame returns an optional, so it has to hold a frame before the bytes are
        // compared.
        QVERIFY(frame);
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(*frame)), wire);
        QCOMPARE(int(row->pending), pending);

        QStringList names;
        for (std::string_view n : row->blanks)
            names << QString::fromUtf8(n.data(), qsizetype(n.size()));
        const QString how = row->blankHow == tk86::BlankHow::Text ? "text:" : "sel:";
        // A button that blanks nothing compares as an empty string whatever its blankHow says, so
        // that field has no meaning without names.
        QCOMPARE(names.isEmpty() ? QString() : how + names.join(','), blanks);
    }

    // Nothing may be sent for these; the result names the refusal and the control at fault.
    void refusals_data() {
        // FakeInputs returns an empty text or a selection of -1 for a control that a row does not
        // mention, so leaving one out is how a missing choice is expressed.
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("inputs");
        QTest::addColumn<Refusal>("refusal");
        QTest::addColumn<QString>("control");
        const QString s1 = "Slaveaddr=1;";
        auto row = [](const char* tag, const char* button, const QString& inputs, Refusal r,
                      const char* control) { QTest::newRow(tag) << button << inputs << r << control; };
        row("station 256", "Command8", "Slaveaddr=256", Refusal::BadStation, "Slaveaddr");
        row("station 300", "Command12", "Slaveaddr=300", Refusal::BadStation, "Slaveaddr");
        row("station -1", "Command38", "Slaveaddr=-1", Refusal::BadStation, "Slaveaddr");
        row("station text", "Command3", "Slaveaddr=abc;just1=1", Refusal::BadStation, "Slaveaddr");
        // An empty field is refused and does not fall back to 0, which would be the broadcast
        // address.
        row("station empty", "Command7", "Slaveaddr=", Refusal::BadStation, "Slaveaddr");
        row("station 0.5 would broadcast", "Command3", "Slaveaddr=0.5;just1=1", Refusal::BadStation,
            "Slaveaddr");
        row("station -0.4 would broadcast", "Command8", "Slaveaddr=-0.4", Refusal::BadStation, "Slaveaddr");
        row("address value 1.5", "Command21", "Slaveaddr=1;fhGPRSaddr=1.5", Refusal::BadAddress,
            "fhGPRSaddr");
        row("address 258", "Command21", s1 + "fhGPRSaddr=258", Refusal::BadAddress, "fhGPRSaddr");
        row("address -1", "Command21", s1 + "fhGPRSaddr=-1", Refusal::BadAddress, "fhGPRSaddr");
        // The space is what a read leaves in a blanked field, so writing before the reply has
        // arrived is refused.
        row("address blank after a read", "Command21", s1 + "fhGPRSaddr= ", Refusal::BadAddress,
            "fhGPRSaddr");
        row("offset text", "Command3", s1 + "just1=abc", Refusal::BadOffset, "just1");
        row("offset blank after a read", "Command13", s1 + "just2= ", Refusal::BadOffset, "just2");
        row("offset too large", "Command15", s1 + "just3=3276.8", Refusal::BadOffset, "just3");
        row("offset comma", "Command17", s1 + "just4=1,5", Refusal::BadOffset, "just4");
        // The first three offsets are valid, which shows that the check goes on to the last one
        // and names the control that failed. The next row has the fault in the first.
        row("all offsets, fourth bad", "Command19", s1 + "just1=0;just2=0;just3=0;just4=x",
            Refusal::BadOffset, "just4");
        row("all offsets, first blank", "Command19", s1 + "just1= ;just2=0;just3=0;just4=0",
            Refusal::BadOffset, "just1");
        row("baud without selection", "Command6", s1, Refusal::NeedSelection, "bt");
        row("stop bits without selection", "Command64", s1, Refusal::NeedSelection, "usart_stop");
        row("parity without selection", "Command60", s1, Refusal::NeedSelection, "usart_PS");
        row("type without selection", "Command26", s1, Refusal::NeedSelection, "IN_Type1");
        // IN_Type3 is left out, so its selection is -1. A request writing several registers is
        // refused as a whole when one value is missing.
        row("all types, third missing", "Command25", s1 + "IN_Type1#0;IN_Type2#0;IN_Type4#0",
            Refusal::NeedSelection, "IN_Type3");
        // The selection check comes first: its message is the one the user sees.
        row("selection before station", "Command6", "Slaveaddr=300", Refusal::NeedSelection, "bt");
    }
    void refusals() {
        QFETCH(QString, button);
        QFETCH(QString, inputs);
        QFETCH(Refusal, refusal);
        QFETCH(QString, control);
        // FindCommand's result is dereferenced without a check, so a row here must use a button
        // name that exists.
        const auto result = tk86::BuildRequest(*tk86::FindCommand(button.toStdString()), FakeInputs(inputs));
        QVERIFY(!result.ok());
        QCOMPARE(result.refusal, refusal);
        QCOMPARE(QString::fromStdString(result.control), control);
        // No partly filled text is left behind, so a caller that overlooks the refusal has nothing
        // to send.
        QVERIFY(result.text.empty());
        QVERIFY(!tk86::RefusalMessage(result).empty());
    }

    void refusalMessages() {
        // The results are filled in by hand, so the wording is tested apart from BuildRequest. The
        // object is reused, and control stays empty until the offset case.
        tk86::RequestResult r;
        r.refusal = Refusal::NeedSelection;
        QCOMPARE(QString::fromStdString(tk86::RefusalMessage(r)), QString::fromUtf8("请先选择\r\n"));
        r.refusal = Refusal::BadStation;
        QCOMPARE(QString::fromStdString(tk86::RefusalMessage(r)),
                 QString::fromUtf8("站地址须为0到255之间的整数!"));
        r.refusal = Refusal::BadAddress;
        QCOMPARE(QString::fromStdString(tk86::RefusalMessage(r)),
                 QString::fromUtf8("新站地址须为0到255之间的整数!"));
        r.refusal = Refusal::BadOffset;
        // The offset message turns the control into its channel: "just3" gives CH3. The other
        // messages above are complete without a control name.
        r.control = "just3";
        QCOMPARE(QString::fromStdString(tk86::RefusalMessage(r)),
                 QString::fromUtf8("CH3偏移值须为-3276.8到3276.7之间的数字!"));
    }
};

// The APPLESS form creates no application object, so code under test must not rely on one. The
// .moc include is needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_APPLESS_MAIN(TestRequests)
#include "test_requests.moc"
