// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli's values: register words shown as the window shows them and as data, the read groups,
// NAME=VALUE parsing into the frames the module gets, the three output formats, the restart code.
#include "cli/fields.h"
#include "cli/output.h"
#include "cli/restartcode.h"
#include "codec/hexframe.h"

#include <QJsonDocument>
#include <QtTest>

using namespace tk86::cli;

// Runs tables of inputs through the value decoding, group selection, assignment parsing, output
// formatting and restart code functions, and compares the results with literal expectations. A
// _data slot fills the table and the slot of the same name runs once per row, fetching columns by
// name, so column names and types must agree between the two. No port is opened: a parsed
// assignment is checked by building its request frame in memory and comparing the hex text. In the
// group and assignment tables an empty expectation means the input must be refused with an error.
// Kind and Format are declared as metatypes because Qt Test stores column values by metatype.
Q_DECLARE_METATYPE(tk86::cli::Kind)
Q_DECLARE_METATYPE(tk86::cli::Format)

namespace {
// Turns a JSON value into a short text so that one string column can hold null, strings and
// numbers. The quotes keep the string "K" distinct from a number, but nothing inside is escaped,
// so it suits plain words only. A number is printed with up to six significant digits and without
// trailing zeros, which is why stop bits 2.0 is expected as 2.
QString JsonText(const QJsonValue& v) {
    if (v.isNull()) return QStringLiteral("null");
    if (v.isString()) return '"' + v.toString() + '"';
    return QString::number(v.toDouble());
}
} // namespace

class TestCliFields : public QObject {
    Q_OBJECT
private slots:
    // Rows give the raw register word, then the text, JSON and CSV forms and the reason for a
    // value that can't be shown. Where there is a reason, JSON is null and the CSV cell is empty,
    // while the text still tells the user something.
    void decode_data() {
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<int>("word");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("json");
        QTest::addColumn<QString>("csv");
        QTest::addColumn<QString>("reason");
        QTest::newRow("25.3") << Kind::Temperature << 253 << "25.3"
                              << "25.3"
                              << "25.3"
                              << "";
        QTest::newRow("25 without .0") << Kind::Temperature << 250 << "25"
                                       << "25"
                                       << "25"
                                       << "";
        // Words are signed 16-bit tenths: 0xFFFB is -5, so -0.5. Reading the word as unsigned
        // would give 6553.1.
        QTest::newRow("-0.5") << Kind::Temperature << 0xFFFB << "-0.5"
                              << "-0.5"
                              << "-0.5"
                              << "";
        // 0xF800 is -2048, which marks a channel error for Temperature alone. The next two rows
        // hold the same word as Internal and Offset, where it must stay the ordinary value -204.8.
        QTest::newRow("channel error") << Kind::Temperature << 0xF800 << "错误"
                                       << "null"
                                       << ""
                                       << "channel error (-2048)";
        QTest::newRow("-2048 inside the module") << Kind::Internal << 0xF800 << "-204.8"
                                                 << "-204.8"
                                                 << "-204.8"
                                                 << "";
        QTest::newRow("-2048 offset") << Kind::Offset << 0xF800 << "-204.8"
                                      << "-204.8"
                                      << "-204.8"
                                      << "";
        // Unsigned is neither signed nor scaled: 0xFFFF must come out as 65535, not as -1 or -0.1.
        QTest::newRow("id unsigned") << Kind::Unsigned << 0xFFFF << "65535"
                                     << "65535"
                                     << "65535"
                                     << "";
        QTest::newRow("PT100") << Kind::Type << 0x00 << "PT100"
                               << "\"PT100\""
                               << "PT100"
                               << "";
        QTest::newRow("N") << Kind::Type << 0x17 << "N"
                           << "\"N\""
                           << "N"
                           << "";
        // Only the low byte picks the sensor when decoding: 0x0110 has the low byte 0x10, which is
        // K.
        QTest::newRow("high byte ignored") << Kind::Type << 0x0110 << "K"
                                           << "\"K\""
                                           << "K"
                                           << "";
        QTest::newRow("no sensor") << Kind::Type << 0x05 << "? (code 0x05 names no sensor)"
                                   << "null"
                                   << ""
                                   << "code 0x05 names no sensor (register value 5)";
        QTest::newRow("baud 9600") << Kind::Baud << 5 << "9600"
                                   << "9600"
                                   << "9600"
                                   << "";
        // Index 8 is still decoded as 43000 although the assignment table below refuses
        // baud=43000: what a module holds can be shown even where it can't be written.
        QTest::newRow("baud 43000 as held") << Kind::Baud << 8 << "43000"
                                            << "43000"
                                            << "43000"
                                            << "";
        QTest::newRow("baud beyond") << Kind::Baud << 12 << "? (index 12 names no rate)"
                                     << "null"
                                     << ""
                                     << "index 12 names no rate (register value 12)";
        QTest::newRow("stop 1.5") << Kind::Stop << 1 << "1.5"
                                  << "1.5"
                                  << "1.5"
                                  << "";
        // Text and CSV keep the fixed form 2.0, while JSON carries a real number, in which 2.0 and
        // 2 are the same.
        QTest::newRow("stop 2.0") << Kind::Stop << 2 << "2.0"
                                  << "2"
                                  << "2.0"
                                  << "";
        QTest::newRow("stop beyond") << Kind::Stop << 3 << "? (index 3 names no stop bits)"
                                     << "null"
                                     << ""
                                     << "index 3 names no stop bits (register value 3)";
        QTest::newRow("parity EVEN") << Kind::Parity << 2 << "EVEN"
                                     << "\"EVEN\""
                                     << "EVEN"
                                     << "";
    }
    void decode() {
        QFETCH(Kind, kind);
        QFETCH(int, word);
        QFETCH(QString, text);
        QFETCH(QString, json);
        QFETCH(QString, csv);
        QFETCH(QString, reason);
        // The column is an int so that words such as 0xF800 can be written as they are; the cast
        // brings back the 16 bits a register holds, and the sign is left to Decode.
        const Value v = Decode(kind, "f", static_cast<std::uint16_t>(word));
        QCOMPARE(v.name, QStringLiteral("f"));
        QCOMPARE(v.text, text);
        QCOMPARE(JsonText(v.json), json);
        QCOMPARE(v.csv, csv);
        QCOMPARE(v.reason, reason);
    }

    void groups_data() {
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("blocks"); // empty: refused
        QTest::newRow("none is all") << QStringList{}
                                     << "temps internal id offsets types address baud stop parity";
        QTest::newRow("all") << QStringList{"all"}
                             << "temps internal id offsets types address baud stop parity";
        // "line" is a group name that stands for three blocks, so a group and a block need not
        // match one to one.
        QTest::newRow("line") << QStringList{"line"} << "baud stop parity";
        // The result follows the block table, not the order asked for, and a block named twice, or
        // both by itself and through "line", is read once.
        QTest::newRow("table order, once")
            << QStringList{"stop", "temps", "line", "temps"} << "temps baud stop parity";
        // One unknown name refuses the whole request, even though temps alone would be valid.
        QTest::newRow("unknown") << QStringList{"temps", "CH1"} << "";
    }
    void groups() {
        QFETCH(QStringList, groups);
        QFETCH(QString, blocks);
        QString error;
        QStringList names;
        // The name is taken with its explicit length, so nothing here relies on a terminating
        // zero.
        for (const Block* b : BlocksOf(groups, error))
            names << QString::fromLatin1(b->name.data(), static_cast<qsizetype>(b->name.size()));
        QCOMPARE(names.join(' '), blocks);
        QCOMPARE(error.isEmpty(), !blocks.isEmpty());
    }

    // Frames are station, function 06, register, value and CRC, high byte first for register and
    // value. For offset1=-0.5 that is 01 06, register 01 F4, value FF FB (-5 tenths). Most rows
    // stop before the CRC because the test compares only the start; the two complete ones pin the
    // CRC as well.
    void assignments_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("frame"); // to station 1; empty: refused
        QTest::addColumn<QString>("shown");
        QTest::newRow("offset -0.5") << "offset1=-0.5"
                                     << "01 06 01 F4 FF FB C9 B7"
                                     << "-0.5";
        QTest::newRow("offset +1") << "offset4=+1"
                                   << "01 06 01 F7 00 0A"
                                   << "1";
        // A trailing zero is allowed since 12.70 is still whole tenths: 127, or 0x7F. The value
        // shown is the normalized 12.7, not the user's spelling. 0.25 below has no whole number of
        // tenths and is refused instead of rounded.
        QTest::newRow("offset 12.70") << "offset2=12.70"
                                      << "01 06 01 F5 00 7F"
                                      << "12.7";
        // Offsets run from -128 to 127 tenths, so -12.8 is accepted as 0xFF80 while 12.8 in the
        // next row is one step too far.
        QTest::newRow("offset -12.8") << "offset3=-12.8"
                                      << "01 06 01 F6 FF 80"
                                      << "-12.8";
        QTest::newRow("offset 12.8") << "offset1=12.8"
                                     << ""
                                     << "";
        QTest::newRow("offset hundredths") << "offset1=0.25"
                                           << ""
                                           << "";
        QTest::newRow("offset comma") << "offset1=0,5"
                                      << ""
                                      << "";
        QTest::newRow("offset empty") << "offset1="
                                      << ""
                                      << "";
        QTest::newRow("offset dot alone") << "offset1=."
                                          << ""
                                          << "";
        QTest::newRow("offset exponent") << "offset1=1e1"
                                         << ""
                                         << "";
        // The number doesn't fit in 32 bits; it must be refused and not wrap round to some value
        // inside the range.
        QTest::newRow("offset huge") << "offset1=99999999999"
                                     << ""
                                     << "";
        // The channel number selects the register: type1 is at 0x00DC, so type3 is at 0x00DE.
        QTest::newRow("type K") << "type3=K"
                                << "01 06 00 DE 00 10"
                                << "K";
        QTest::newRow("type pt1000") << "type1=pt1000"
                                     << "01 06 00 DC 00 01"
                                     << "PT1000";
        QTest::newRow("type unknown") << "type1=PT50"
                                      << ""
                                      << "";
        QTest::newRow("address 247") << "address=247"
                                     << "01 06 00 1E 00 F7"
                                     << "247";
        QTest::newRow("address 250, reserved by Modbus") << "address=250"
                                                         << "01 06 00 1E 00 FA"
                                                         << "250";
        QTest::newRow("address 256") << "address=256"
                                     << ""
                                     << "";
        QTest::newRow("address 0") << "address=0"
                                   << ""
                                   << "";
        QTest::newRow("baud 9600") << "baud=9600"
                                   << "01 06 00 1F 00 05 78 0F"
                                   << "9600";
        QTest::newRow("baud 115200") << "baud=115200"
                                     << "01 06 00 1F 00 0B"
                                     << "115200";
        QTest::newRow("baud 43000") << "baud=43000"
                                    << ""
                                    << "";
        // The register takes an index, not the number of stop bits: 1, 1.5 and 2 become 0, 1 and
        // 2. Short input is accepted, but the value shown is 1.0.
        QTest::newRow("stop 1") << "stop=1"
                                << "01 06 00 22 00 00"
                                << "1.0";
        QTest::newRow("stop 1.5") << "stop=1.5"
                                  << "01 06 00 22 00 01"
                                  << "1.5";
        QTest::newRow("stop 2.0") << "stop=2.0"
                                  << "01 06 00 22 00 02"
                                  << "2.0";
        QTest::newRow("stop 3") << "stop=3"
                                << ""
                                << "";
        QTest::newRow("parity Odd") << "parity=Odd"
                                    << "01 06 00 23 00 01"
                                    << "ODD";
        QTest::newRow("parity mark") << "parity=mark"
                                     << ""
                                     << "";
        QTest::newRow("unknown name") << "offset5=1"
                                      << ""
                                      << "";
        QTest::newRow("no value") << "offset1"
                                  << ""
                                  << "";
    }
    void assignments() {
        QFETCH(QString, item);
        QFETCH(QString, frame);
        QFETCH(QString, shown);
        QString error;
        const auto list = ParseAssignments({item}, error);
        if (frame.isEmpty()) {
            QVERIFY(list.empty());
            QVERIFY(!error.isEmpty());
            return;
        }
        // This check must come before list[0] is used: on failure it leaves the function, and the
        // parser's error says why.
        QVERIFY2(list.size() == 1, qPrintable(error));
        const QString sent =
            QString::fromStdString(tk86::GetHEXString(tk86::profile::RequestFrame(1, list[0].write)));
        QVERIFY2(sent.startsWith(frame), qPrintable(sent));
        QCOMPARE(list[0].shown.text, shown);
    }

    // Parsing is all or nothing: the valid items before and after a bad one are dropped too, so a
    // command can't be half carried out. A name given twice is refused instead of letting the last
    // value win.
    void aRefusalStopsTheWholeList() {
        QString error;
        QVERIFY(ParseAssignments({"offset1=1", "type2=X", "offset3=2"}, error).empty());
        QVERIFY2(error.contains("type2=X"), qPrintable(error));
        QVERIFY(ParseAssignments({"offset1=1", "offset1=2"}, error).empty());
        QVERIFY2(error.contains("twice"), qPrintable(error));
    }

    void formats_data() {
        QTest::addColumn<Format>("format");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QString>("rows"); // two rows of a stream
        // The text format puts a field on its own line in a record, but joins the fields with
        // spaces in a stream so that a reading takes one line. The comma in the port value needs
        // no quoting here.
        QTest::newRow("text") << Format::Text << "CH1 25.3\nCH2 错误\nport a,b\n"
                              << "CH1 25.3 CH2 错误 port a,b\nCH1 25.3 CH2 错误 port a,b\n";
        // The reasons object names only the fields that have a reason, so CH2 appears in it and
        // CH1 doesn't. In a stream the same object is repeated, one per line, with no enclosing
        // array.
        QTest::newRow("json")
            << Format::Json
            << "{\"CH1\":25.3,\"CH2\":null,\"port\":\"a,b\",\"reasons\":{\"CH2\":\"channel error "
               "(-2048)\"}}\n"
            << "{\"CH1\":25.3,\"CH2\":null,\"port\":\"a,b\",\"reasons\":{\"CH2\":\"channel error "
               "(-2048)\"}}\n{\"CH1\":25.3,\"CH2\":null,\"port\":\"a,b\",\"reasons\":{\"CH2\":"
               "\"channel error (-2048)\"}}\n";
        // The header is written before the first row of a stream and not again. The failed CH2
        // leaves an empty cell between two commas, which keeps the columns aligned.
        QTest::newRow("csv") << Format::Csv << "CH1,CH2,port\n25.3,,\"a,b\"\n"
                             << "CH1,CH2,port\n25.3,,\"a,b\"\n25.3,,\"a,b\"\n";
    }
    void formats() {
        QFETCH(Format, format);
        QFETCH(QString, record);
        QFETCH(QString, rows);
        const Record r{Decode(Kind::Temperature, "CH1", 253), Decode(Kind::Temperature, "CH2", 0xF800),
                       Plain("port", "a,b")};
        QCOMPARE(FormatRecord(format, r), record);
        RowWriter w(format);
        // The first row is kept in a variable because the writer has state: the CSV header belongs
        // to the first call, and C++ doesn't fix which operand of + is evaluated first.
        const QString first = w.Row(r);
        QCOMPARE(first + w.Row(r), rows);
    }

    void csvCells_data() {
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("written");
        QTest::newRow("plain") << "K"
                               << "K";
        QTest::newRow("comma") << "a,b"
                               << "\"a,b\"";
        // A quote inside a cell is doubled and the cell is then wrapped in quotes, so "hi" becomes
        // ""hi"" within the outer pair.
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line break") << "a\nb"
                                    << "\"a\nb\"";
    }
    void csvCells() {
        QFETCH(QString, cell);
        QFETCH(QString, written);
        QCOMPARE(CsvCell(cell), written);
    }

    // A stored code is accepted as exactly four hex digits, in either case, with spaces around it
    // ignored. Anything else falls back to 0xA55A with a warning.
    void restartCode_data() {
        QTest::addColumn<QString>("stored"); // "<none>": absent
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("warned");
        QTest::newRow("absent") << "<none>" << 0xA55A << false;
        QTest::newRow("stored") << "1234" << 0x1234 << false;
        QTest::newRow("lower case") << "beef" << 0xBEEF << false;
        QTest::newRow("spaces around") << " 00FF " << 0x00FF << false;
        QTest::newRow("three digits") << "A55" << 0xA55A << true;
        QTest::newRow("five digits") << "A55A0" << 0xA55A << true;
        // This has the right length, so counting characters isn't enough: the x must be rejected
        // as a digit. Qt's own base 16 conversion would accept the prefix and give 0x00A5.
        QTest::newRow("0x prefix") << "0xA5" << 0xA55A << true;
        // An empty setting is a bad value and warns, unlike an absent one, which takes the default
        // silently.
        QTest::newRow("empty") << "" << 0xA55A << true;
        QTest::newRow("not hex") << "WXYZ" << 0xA55A << true;
    }
    void restartCode() {
        QFETCH(QString, stored);
        QFETCH(int, code);
        QFETCH(bool, warned);
        const RestartCodeSetting s =
            RestartCodeFrom(stored == "<none>" ? std::nullopt : std::optional<QString>(stored));
        QCOMPARE(int(s.code), code);
        QCOMPARE(!s.warning.isEmpty(), warned);
        if (warned)
            QVERIFY2(s.warning.contains("RestartCode") && s.warning.contains("A55A"), qPrintable(s.warning));
        // The code is written as four upper case digits with leading zeros, so 0x00FF gives 00FF,
        // a form that the parser accepts again.
        QCOMPARE(CodeText(s.code), QStringLiteral("%1").arg(code, 4, 16, QChar('0')).toUpper());
    }
};

// The guiless main creates a QCoreApplication, so the tests run without a display.
QTEST_GUILESS_MAIN(TestCliFields)
#include "test_cli_fields.moc"
