// SPDX-License-Identifier: GPL-3.0-or-later
// Profiles: the document a module's settings make and read back, every refusal naming its field,
// the writes and their frames, and what differs between two modules.
#include "codec/hexframe.h"
#include "profile/jsonkeys.h"
#include "profile/profile.h"
#include "profile/readback.h"
#include "profile/values.h"
#include "profile/writes.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using namespace tk86::profile;

namespace {

// Every index here is non-zero and no address is set, so a line setting lost on the way shows up
// as a wrong value instead of passing as a default.
Settings Sample() {
    Settings s;
    // The type codes are not consecutive: the thermocouples sit at 0x10 and above, so a code
    // cannot be used as a position in a list of names.
    s.types = {0x00, 0x01, 0x10, 0x17}; // PT100, PT1000, K, N
    // Offsets are in tenths, so -5 is written as -0.5 in the document; 127 and -128 are the two
    // ends of the accepted range, 12.7 and -12.8.
    s.offsets = {-5, 127, -128, 0};
    s.baudIndex = 6; // 19200
    s.stopIndex = 1; // 1.5
    s.parityIndex = 2;
    return s;
}

// A valid document with one part replaced: `path` is "line.baud" or "channels[1].offset" etc.; an
// undefined value removes the field.
QByteArray With(const QString& path, const QJsonValue& value) {
    // The document starts out as the valid sample, so when a caller sees a refusal, the replaced
    // part is the cause.
    QJsonObject doc = QJsonDocument::fromJson(ToJson(Sample())).object();
    // Empty parts are kept, which lets a caller address a key with no name: "" gives one empty
    // part and lands at the top level, while "line." gives "line" and "" and lands inside the line
    // object.
    const QStringList parts = path.split('.');
    // A path without a dot replaces a whole top-level value, so "channels" can be swapped for a
    // list of the wrong length or the wrong kind of element.
    if (parts.size() == 1) {
        if (value.isUndefined())
            doc.remove(path);
        else
            doc.insert(path, value);
    } else if (parts[0] == "line") {
        QJsonObject line = doc.value("line").toObject();
        if (value.isUndefined())
            line.remove(parts[1]);
        else
            line.insert(parts[1], value);
        // toObject() handed out a copy, so the edit reaches the document only through this insert.
        doc.insert("line", line);
    } else {
        // "channels[" is nine characters long, so the digit is at position 9: "channels[3].offset"
        // gives 3. One digit is read, which is enough for the four channels.
        const int ch = parts[0].mid(9, 1).toInt(); // channels[N]
        QJsonArray channels = doc.value("channels").toArray();
        QJsonObject c = channels[ch].toObject();
        if (value.isUndefined())
            c.remove(parts[1]);
        else
            c.insert(parts[1], value);
        // Both the channel and the list are copies; the channel has to go back into the list
        // before the list goes back into the document, or the change is lost.
        channels[ch] = c;
        doc.insert("channels", channels);
    }
    return QJsonDocument(doc).toJson();
}

} // namespace

// Qt Test calls a slot named with the suffix _data first to fill a table, then runs the slot of
// the same name once per row, with QFETCH reading the columns by name. A column name or type must
// therefore agree in both places. Refusals are tabled as a value outside the valid range, or as
// the field and message the refusal must carry.
class TestProfile : public QObject {
    Q_OBJECT
private slots:
    // Offsets typed as text must be a plain decimal with a dot, at least one digit on each side of
    // it if there is one, and a value that is a whole number of tenths.
    void offsets_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("tenths"); // 9999: refused
        QTest::newRow("0") << "0" << 0;
        QTest::newRow("-0.5") << "-0.5" << -5;
        QTest::newRow("+0.5") << "+0.5" << 5;
        // This row and the next are the last accepted values, 127 and -128 tenths; 12.8 and -12.9
        // further down are one tenth beyond them.
        QTest::newRow("12.7") << "12.7" << 127;
        QTest::newRow("-12.8") << "-12.8" << -128;
        // Extra zeros do not change the value, so 1.500 is 15 tenths, while 0.05 below is refused
        // because half a tenth cannot be stored.
        QTest::newRow("trailing zeros") << "1.500" << 15;
        QTest::newRow("leading zeros") << "0003" << 30;
        QTest::newRow("12.8") << "12.8" << 9999;
        QTest::newRow("-12.9") << "-12.9" << 9999;
        QTest::newRow("hundredths") << "0.05" << 9999;
        QTest::newRow("comma") << "0,5" << 9999;
        QTest::newRow("no digits after dot") << "5." << 9999;
        QTest::newRow("no digits before dot") << ".5" << 9999;
        QTest::newRow("space") << " 1" << 9999;
        QTest::newRow("sign alone") << "-" << 9999;
        // The number, 10 to the power 20, does not fit in 64 bits, so a parser that gathers digits
        // without a limit would overflow before it got to the range check.
        QTest::newRow("many digits") << "100000000000000000000" << 9999;
    }
    void offsets() {
        QFETCH(QString, text);
        QFETCH(int, tenths);
        const auto t = ParseOffsetTenths(text.toStdString());
        // 9999 lies far outside -128 to 127, so an accepted offset cannot be mistaken for a
        // refusal.
        QCOMPARE(t ? int(*t) : 9999, tenths);
    }

    // The same rule for offsets that arrive as JSON numbers. Values such as 1.2 and 12.7 have no
    // exact binary form, so the conversion has to tolerate that tiny error and still refuse a real
    // fraction of a tenth.
    void numberOffsets_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<int>("tenths");
        QTest::newRow("1.2") << 1.2 << 12;
        QTest::newRow("-0.1") << -0.1 << -1;
        QTest::newRow("12.7") << 12.7 << 127;
        QTest::newRow("12.8") << 12.8 << 9999;
        // 0.25 is exact in binary, so its refusal is about the 2.5 tenths it stands for and not
        // about rounding.
        QTest::newRow("0.25") << 0.25 << 9999;
        // NaN compares false with everything, so a range check that looks only for "too small" or
        // "too large" would let it through.
        QTest::newRow("nan") << qQNaN() << 9999;
    }
    void numberOffsets() {
        QFETCH(double, value);
        QFETCH(int, tenths);
        const auto t = OffsetTenthsOf(value);
        QCOMPARE(t ? int(*t) : 9999, tenths);
    }

    // Texts for the line settings and the sensor map to the number the module stores. For baud,
    // stop and parity that is a position in a list; for a sensor it is the type code itself.
    void lineValues_data() {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("index"); // -1: refused
        QTest::newRow("baud 300") << "baud"
                                  << "300" << 0;
        QTest::newRow("baud 9600") << "baud"
                                   << "9600" << 5;
        // 43000 has a place in the module's list, index 8, but is refused as an input; its place
        // still counts, which is why 56000 below is 9.
        QTest::newRow("baud 43000") << "baud"
                                    << "43000" << -1;
        QTest::newRow("baud 56000") << "baud"
                                    << "56000" << 9;
        QTest::newRow("baud 115200") << "baud"
                                     << "115200" << 11;
        QTest::newRow("baud 230400") << "baud"
                                     << "230400" << -1;
        // The rate is compared as a number, so a leading zero does no harm.
        QTest::newRow("baud 09600") << "baud"
                                    << "09600" << 5;
        QTest::newRow("stop 1") << "stop"
                                << "1" << 0;
        // "1" and "1.0" mean the same stop setting and must both give index 0.
        QTest::newRow("stop 1.0") << "stop"
                                  << "1.0" << 0;
        QTest::newRow("stop 1.5") << "stop"
                                  << "1.5" << 1;
        QTest::newRow("stop 2") << "stop"
                                << "2" << 2;
        QTest::newRow("stop 0") << "stop"
                                << "0" << -1;
        QTest::newRow("parity none") << "parity"
                                     << "none" << 0;
        // Parity and sensor names are matched without regard to case, as this row, "EVEN" and
        // "pt100" show.
        QTest::newRow("parity Odd") << "parity"
                                    << "Odd" << 1;
        QTest::newRow("parity EVEN") << "parity"
                                     << "EVEN" << 2;
        QTest::newRow("parity space") << "parity"
                                      << "space" << -1;
        QTest::newRow("sensor pt100") << "sensor"
                                      << "pt100" << 0x00;
        QTest::newRow("sensor N") << "sensor"
                                  << "N" << 0x17;
        QTest::newRow("sensor X") << "sensor"
                                  << "X" << -1;
    }
    void lineValues() {
        QFETCH(QString, what);
        QFETCH(QString, text);
        QFETCH(int, index);
        const std::string t = text.toStdString();
        // An unknown word in the "what" column leaves this empty and reads as a refusal, so a new
        // row must use one of the four names tested below.
        std::optional<int> got;
        if (what == "baud") got = BaudIndexByText(t);
        if (what == "stop") got = StopIndexByText(t);
        if (what == "parity") got = ParityIndexByText(t);
        // The sensor lookup returns its own optional code type, so the code is taken out and
        // widened to int to share the one comparison below.
        if (what == "sensor")
            if (const auto c = SensorCodeByName(t)) got = *c;
        // -1 is neither an index nor a sensor code, so it can stand for a refusal.
        QCOMPARE(got.value_or(-1), index);
    }

    void roundTrip_data() {
        QTest::addColumn<bool>("withAddress");
        QTest::newRow("without address") << false;
        QTest::newRow("with address") << true;
    }
    // The written document is checked in two ways: field by field for what a reader of the file
    // sees, then by loading it again and comparing the whole settings. A matching mistake in
    // writer and reader would pass the second check but not the first.
    void roundTrip() {
        QFETCH(bool, withAddress);
        Settings s = Sample();
        if (withAddress) s.address = 42;
        const QByteArray doc = ToJson(s);
        const QJsonObject o = QJsonDocument::fromJson(doc).object();
        QCOMPARE(o.value("format").toString(), QStringLiteral("tk86-profile"));
        QCOMPARE(o.value("version").toInt(), 1);
        // A profile without an address must leave the key out altogether, not write a zero or
        // null.
        QCOMPARE(o.contains("address"), withAddress);
        // The document carries the values and not the module's indexes: index 6 is written as
        // 19200, stop index 1 as 1.5 and parity index 2 as EVEN.
        QCOMPARE(o.value("line").toObject().value("baud").toInt(), 19200);
        QCOMPARE(o.value("line").toObject().value("stop").toDouble(), 1.5);
        QCOMPARE(o.value("line").toObject().value("parity").toString(), QStringLiteral("EVEN"));
        QCOMPARE(o.value("channels").toArray()[3].toObject().value("type").toString(), QStringLiteral("N"));
        QCOMPARE(o.value("channels").toArray()[0].toObject().value("offset").toDouble(), -0.5);
        const LoadResult back = FromJson(doc);
        // A failure here leaves the function with the field and reason printed, so the next line
        // can read the settings without a check of its own.
        QVERIFY2(back.settings, qPrintable(back.field + ": " + back.error));
        QCOMPARE(*back.settings, s);
    }

    // Each row holds a document with a fault and the path of the field that the refusal must name.
    void refusals_data() {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("field");
        // Where the text as a whole is unusable there is no field to blame, so the name is empty.
        QTest::newRow("not JSON") << QByteArray("{") << "";
        QTest::newRow("a list") << QByteArray("[]") << "";
        QTest::newRow("no format") << With("format", QJsonValue::Undefined) << "format";
        QTest::newRow("other format") << With("format", "tk87-profile") << "format";
        QTest::newRow("no version") << With("version", QJsonValue::Undefined) << "version";
        QTest::newRow("version 2") << With("version", 2) << "version";
        QTest::newRow("version as text") << With("version", "1") << "version";
        QTest::newRow("unknown field") << With("colour", "red") << "colour";
        QTest::newRow("no channels") << With("channels", QJsonValue::Undefined) << "channels";
        // The elements here are not objects either, but the length is judged first, so the list
        // itself is named; with four elements, in the next row, the blame moves to the first one.
        QTest::newRow("five channels") << With("channels", QJsonArray{1, 2, 3, 4, 5}) << "channels";
        QTest::newRow("channel not an object") << With("channels", QJsonArray{1, 2, 3, 4}) << "channels[0]";
        QTest::newRow("no type") << With("channels[2].type", QJsonValue::Undefined) << "channels[2].type";
        QTest::newRow("bad type") << With("channels[1].type", "PT10") << "channels[1].type";
        // 16 is 0x10, the code of sensor K, yet a type must be given by name; the number is
        // refused even though it is a valid code in the module.
        QTest::newRow("type as code") << With("channels[1].type", 16) << "channels[1].type";
        QTest::newRow("no offset") << With("channels[3].offset", QJsonValue::Undefined)
                                   << "channels[3].offset";
        QTest::newRow("offset 12.8") << With("channels[0].offset", 12.8) << "channels[0].offset";
        QTest::newRow("offset hundredths") << With("channels[0].offset", 0.05) << "channels[0].offset";
        // An offset has to be a JSON number; text is refused even when it reads as a valid offset.
        // Stop bits differ, see acceptsTheWindowsTexts.
        QTest::newRow("offset as text") << With("channels[0].offset", "0.5") << "channels[0].offset";
        // Unknown keys are refused at all three levels: at the top, in a channel and in the line
        // object, so a misspelt setting cannot be passed over in silence.
        QTest::newRow("channel extra") << With("channels[1].gain", 2) << "channels[1].gain";
        QTest::newRow("no line") << With("line", QJsonValue::Undefined) << "line";
        QTest::newRow("no baud") << With("line.baud", QJsonValue::Undefined) << "line.baud";
        QTest::newRow("baud 43000") << With("line.baud", 43000) << "line.baud";
        // Cut to an integer this would become the valid rate 9600, so the fraction must be noticed
        // before any conversion; the address 1.5 below is the same case.
        QTest::newRow("baud fraction") << With("line.baud", 9600.5) << "line.baud";
        QTest::newRow("stop 3") << With("line.stop", 3) << "line.stop";
        QTest::newRow("parity mark") << With("line.parity", "MARK") << "line.parity";
        QTest::newRow("line extra") << With("line.flow", "none") << "line.flow";
        // 0 and 248 are the nearest values outside the accepted addresses 1 to 247.
        QTest::newRow("address 0") << With("address", 0) << "address";
        QTest::newRow("address 248") << With("address", 248) << "address";
        QTest::newRow("address fraction") << With("address", 1.5) << "address";
        // Far beyond int: refused, never converted.
        QTest::newRow("baud 1e300") << With("line.baud", 1e300) << "line.baud";
        QTest::newRow("baud -1e300") << With("line.baud", -1e300) << "line.baud";
        // 2147483648 is one more than a 32-bit int can hold. In C++ the result of converting such
        // a double to int is undefined, so the range has to be checked on the double. The address
        // row with -2147483649 tests the other end.
        QTest::newRow("baud 2^31") << With("line.baud", 2147483648.0) << "line.baud";
        QTest::newRow("address 1e300") << With("address", 1e300) << "address";
        QTest::newRow("address -2^31-1") << With("address", -2147483649.0) << "address";
        QTest::newRow("offset 1e300") << With("channels[0].offset", 1e300) << "channels[0].offset";
        QTest::newRow("version 1e300") << With("version", 1e300) << "version";
        // A key without a name is named too.
        QTest::newRow("empty key") << With("", 1) << "\"\"";
        // The path ends in a dot, which With() turns into a nameless key inside the line object;
        // the name is shown as a pair of quotes so that the message still points at something.
        QTest::newRow("empty key in line") << With("line.", 1) << "line.\"\"";
        // The same key twice: which of the two was meant is not known.
        const QByteArray doc = ToJson(Sample());
        // replace() acts on every opening brace, so the line and channel objects gain a stray
        // "format" as well. Only the outermost object then has that key twice, and the repeated
        // key is reported ahead of the strays.
        QTest::newRow("format twice") << QByteArray(doc).replace("{", R"({"format": "other",)") << "format";
        // A QJsonObject holds one value per key, so a repeated key has to be found in the text
        // itself. The search string must match the spacing ToJson writes; if it did not, the
        // document would stay valid and the row would fail.
        QTest::newRow("baud twice") << QByteArray(doc).replace(R"("baud": 19200)",
                                                               R"("baud": 9600, "baud": 19200)")
                                    << "line.baud";
        QTest::newRow("a channel's type twice")
            << QByteArray(doc).replace(R"("type": "PT1000")", R"("type": "K", "type": "PT1000")")
            << "channels[1].type";
        QTest::newRow("twice, once escaped")
            << QByteArray(doc).replace(R"("parity": "EVEN")", R"("parity": "ODD", "p\u0061rity": "EVEN")")
            << "line.parity";
    }
    void refusals() {
        QFETCH(QByteArray, document);
        QFETCH(QString, field);
        const LoadResult r = FromJson(document);
        // A refused document must not hand over partly filled settings along with its error.
        QVERIFY(!r.settings);
        QCOMPARE(r.field, field);
        QVERIFY(!r.error.isEmpty());
    }

    // The table above asks only for some message; these two wordings are fixed here, since the
    // field name alone does not tell an unknown key from a repeated one.
    void refusalMessages() {
        QCOMPARE(FromJson(With("", 1)).error, QStringLiteral("unknown field"));
        const QByteArray twice =
            QByteArray(ToJson(Sample())).replace(R"("baud": 19200)", R"("baud": 9600, "baud": 19200)");
        QCOMPARE(FromJson(twice).error, QStringLiteral("given twice"));
    }

    // The keys as written: duplicates within one object only, at any depth, with escapes decoded.
    void keyScan_data() {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("duplicate");
        QTest::addColumn<int>("keys");
        // The key "a" appears four times but in four different objects, so nothing is repeated.
        // The count covers all depths: a, b, b.a, c, c[0].a and c[1].a make 6.
        QTest::newRow("none") << QByteArray(R"({"a":1,"b":{"a":2},"c":[{"a":3},{"a":4}]})") << "" << 6;
        // Repeated keys are counted as often as they are written, so this gives 3 and not 2.
        QTest::newRow("top") << QByteArray(R"({"a":1,"b":2,"a":3})") << "a" << 3;
        QTest::newRow("nested") << QByteArray(R"({"x":{"y":{"z":1,"z":2}}})") << "x.y.z" << 4;
        QTest::newRow("in a list") << QByteArray(R"({"c":[{"a":1},{"a":2,"a":3}]})") << "c[1].a" << 4;
        // With a list at the top the path starts with an index and has no name before it.
        QTest::newRow("a list of lists") << QByteArray(R"([[],[{"k":0,"k":1}]])") << "[1][0].k" << 2;
        // The escape and the plain letter are the same key after decoding. The path shows this
        // name in quotes, unlike the plain names above.
        QTest::newRow("escaped") << QByteArray(R"({"\u00e9":1,"é":2})") << "\"é\"" << 2;
        QTest::newRow("a value like a key") << QByteArray(R"({"a":"a","b":"a"})") << "" << 2;
        // The value is x","a with both inner quotes escaped. A scan that took the first escaped
        // quote as the end of the string would see a second key "a".
        QTest::newRow("quote and comma in a value")
            << QByteArray("{\"a\":\"x\\\",\\\"a\",\"b\":1}") << "" << 2;
        // The two escapes are halves of one character above U+FFFF and must be joined before the
        // comparison with the plain form.
        QTest::newRow("surrogate pair") << QByteArray(R"({"\ud83d\ude00":1,"😀":2})") << "\"😀\"" << 2;
        QTest::newRow("empty twice") << QByteArray(R"({"":1,"":2})") << "\"\"" << 2;
    }
    void keyScan() {
        QFETCH(QByteArray, json);
        QFETCH(QString, duplicate);
        QFETCH(int, keys);
        QJsonParseError e;
        QJsonDocument::fromJson(json, &e);
        // The scan is tested on well-formed JSON, so the row's text is checked first; a slip in
        // the table then fails here and not as a puzzling key count.
        QCOMPARE(e.error, QJsonParseError::NoError);
        const KeyScan k = ScanKeys(json);
        QCOMPARE(k.duplicate, duplicate);
        QCOMPARE(k.keys, qsizetype(keys));
    }

    // A module's registers as a profile: what names nothing is an unknown code (the whole word, so a
    // set high byte is no K and no 9600); what apply would refuse is kept and named. A profile saved
    // without such a field is one that apply takes.
    void fromRegisters_data() {
        QTest::addColumn<QString>("change");  // register=value
        QTest::addColumn<QString>("refused"); // "field: error" of a register that names nothing
        QTest::addColumn<QStringList>("refusedByApply");
        const QString unknown = QStringLiteral("the module holds %1, an unknown %2 code");
        QTest::newRow("as set") << ""
                                << "" << QStringList{};
        // The low byte alone would be 0x10, the code of K, so masking the register to a byte would
        // hide the unknown code.
        QTest::newRow("type with the high byte")
            << "type0=0x0110"
            << "channels[0].type: " + unknown.arg("0x0110", "sensor") << QStringList{};
        QTest::newRow("type beyond the list")
            << "type3=0x0002"
            << "channels[3].type: " + unknown.arg("0x0002", "sensor") << QStringList{};
        QTest::newRow("baud with the high byte")
            << "baud=0x0105"
            << "line.baud: " + unknown.arg("0x0105", "rate") << QStringList{};
        // The message shows codes as four hex digits, so the decimal 12 in this row is expected as
        // 0x000C.
        QTest::newRow("baud beyond the list")
            << "baud=12"
            << "line.baud: " + unknown.arg("0x000C", "rate") << QStringList{};
        // Index 8 is a known entry of the module's list, so it gets its own message with the rate
        // instead of being called unknown; there is still no profile for it.
        QTest::newRow("43000")
            << "baud=8"
            << "line.baud: the module holds the index 8 (43000 bit/s), a rate no PC port runs at"
            << QStringList{};
        QTest::newRow("stop with the high byte")
            << "stop=0x0100"
            << "line.stop: " + unknown.arg("0x0100", "stop-bit") << QStringList{};
        QTest::newRow("parity 3") << "parity=3"
                                  << "line.parity: " + unknown.arg("0x0003", "parity") << QStringList{};
        // The register counts tenths, so 200 is 20.0. That value can be expressed in a profile, so
        // it is kept and listed, unlike an unknown code.
        QTest::newRow("offset 20.0")
            << "offset0=200"
            << "" << QStringList{"channels[0].offset: the module holds 20.0, beyond -12.8 to 12.7"};
        // The register is a signed 16-bit number: 0xFF7F is -129, or -12.9, one tenth below the
        // lowest accepted offset.
        QTest::newRow("offset -12.9")
            << "offset2=0xFF7F"
            << "" << QStringList{"channels[2].offset: the module holds -12.9, beyond -12.8 to 12.7"};
        QTest::newRow("offset at the end") << "offset1=127"
                                           << "" << QStringList{};
        QTest::newRow("address 250") << "address=250"
                                     << "" << QStringList{"address: the module holds 250, beyond 1 to 247"};
        QTest::newRow("address 0") << "address=0"
                                   << "" << QStringList{"address: the module holds 0, beyond 1 to 247"};
        QTest::newRow("address 247") << "address=247"
                                     << "" << QStringList{};
    }
    void fromRegisters() {
        QFETCH(QString, change);
        QFETCH(QString, refused);
        QFETCH(QStringList, refusedByApply);
        Registers r;
        // The other registers keep their defaults, which the "as set" row shows to be readable and
        // acceptable.
        r.types = {0x00, 0x01, 0x10, 0x17};
        if (!change.isEmpty()) {
            const QString name = change.section('=', 0, 0), v = change.section('=', 1);
            bool ok = false;
            // Values with a 0x prefix are read as hex after dropping it, others as decimal, so
            // "0x0105" is 261 and "12" is twelve.
            const auto value =
                static_cast<std::uint16_t>(v.startsWith("0x") ? v.mid(2).toUInt(&ok, 16) : v.toUInt(&ok));
            // A mistyped number in the table stops the row here instead of being tested as zero.
            QVERIFY(ok);
            // The register name ends in the channel number: "type3" is cut after 4 characters and
            // "offset2" after 6.
            if (name.startsWith("type")) r.types[name.mid(4).toUInt()] = value;
            if (name.startsWith("offset")) r.offsets[name.mid(6).toUInt()] = value;
            if (name == "baud") r.baudIndex = value;
            if (name == "stop") r.stopIndex = value;
            if (name == "parity") r.parityIndex = value;
            if (name == "address") r.address = value;
        }
        const Readback b = FromRegisters(r);
        // A register that names nothing means no settings at all, so exactly the rows with a
        // refusal text must come back empty.
        QCOMPARE(b.settings.has_value(), refused.isEmpty());
        if (!b.settings) {
            QCOMPARE(b.field + ": " + b.error, refused);
            return;
        }
        QCOMPARE(b.refusedByApply, refusedByApply);
        // Saved, the profile is one that apply takes exactly when nothing was named.
        const LoadResult back = FromJson(ToJson(*b.settings));
        QCOMPARE(back.settings.has_value(), refusedByApply.isEmpty());
        if (back.settings)
            QCOMPARE(*back.settings, *b.settings);
        else
            QCOMPARE(back.field, refusedByApply.first().section(':', 0, 0));
    }

    void acceptsTheWindowsTexts() {
        // Stop bits as the window writes them, parity in any case, the address in range.
        QVERIFY(FromJson(With("line.stop", "1.5")).settings);
        // The sample has EVEN, index 2, so a result of 1 can only come from the replaced text.
        QCOMPARE(FromJson(With("line.parity", "odd")).settings->parityIndex, 1);
        QCOMPARE(FromJson(With("address", 247)).settings->address, std::optional<int>(247));
    }

    // Fixes the exact bytes sent, checksum included. The frames are Modbus RTU: slave address,
    // function, start register, then data and the CRC with its low byte first.
    void writesAndFrames() {
        Settings s;
        s.types = {0x00, 0x01, 0x10, 0x17};
        // -5 goes out as the 16-bit two's complement FF FB in the offsets frame below.
        s.offsets = {-5, 0, 0, 0};
        s.baudIndex = 5;
        // Stop and parity are not set here and still appear as writes of 0, while an unset address
        // produces no write; hence five frames.
        const auto writes = PlanWrites(s);
        QStringList frames;
        for (const Write& w : writes)
            frames << QString::fromStdString(w.what + ' ' + tk86::GetHEXString(RequestFrame(1, w)));
        // Types and offsets are sent with function 10, four registers in one frame of 08 data
        // bytes; the line settings use function 06, one register per frame. Register numbers
        // appear in hex, so 00 DC is 220 and 01 F4 is 500.
        QCOMPARE(frames, (QStringList{"types 01 10 00 DC 00 04 08 00 00 00 01 00 10 00 17 18 DF",
                                      "offsets 01 10 01 F4 00 04 08 FF FB 00 00 00 00 00 00 03 FE",
                                      "baud 01 06 00 1F 00 05 78 0F", "stop 01 06 00 22 00 00 29 C0",
                                      "parity 01 06 00 23 00 00 78 00"}));
        s.address = 9;
        QCOMPARE(PlanWrites(s).back().what, std::string("address"));
        // Six bytes as text take 12 digits and 5 spaces, so 17 characters leave the CRC out. The
        // new address 9 is the value; the frame itself still goes to module 1.
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(RequestFrame(1, PlanWrites(s).back()))).left(17),
                 QStringLiteral("01 06 00 1E 00 09"));
        // Function 03 reads 4 registers starting at 0x28.
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(ReadFrame(1, 0x28, 4))),
                 QStringLiteral("01 03 00 28 00 04 C4 01"));
    }

    // Every field of the read-back comparison, one at a time.
    void differences_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QStringList>("named");
        QTest::newRow("same") << "" << QStringList{};
        QTest::newRow("a type") << "type3" << QStringList{"channels[3].type"};
        QTest::newRow("an offset") << "offset1" << QStringList{"channels[1].offset"};
        QTest::newRow("baud") << "baud" << QStringList{"line.baud"};
        QTest::newRow("stop bits") << "stop" << QStringList{"line.stop"};
        QTest::newRow("parity") << "parity" << QStringList{"line.parity"};
        // The two words together mean that the module reports an address and the profile has none,
        // which must not count as a difference.
        QTest::newRow("address, the profile has none") << "address read" << QStringList{};
        QTest::newRow("address") << "address" << QStringList{"address"};
        // The row names its changes out of order on purpose: the result follows the document,
        // channel by channel and then the line settings, not the order of the words.
        QTest::newRow("several, in the document's order")
            << "parity offset1 type3 baud"
            << QStringList{"channels[1].offset", "channels[3].type", "line.baud", "line.parity"};
    }
    void differences() {
        QFETCH(QString, change);
        QFETCH(QStringList, named);
        // Both sides start equal, so each word in the row adds just its own difference.
        Settings want = Sample(), got = Sample();
        // Skipping empty parts makes the "same" row an empty list, so no change is applied.
        const QStringList parts = change.split(' ', Qt::SkipEmptyParts);
        if (parts.contains("type3")) got.types[3] = 0x10;
        if (parts.contains("offset1")) got.offsets[1] = 0;
        if (parts.contains("baud")) got.baudIndex = 5;
        if (parts.contains("stop")) got.stopIndex = 2;
        if (parts.contains("parity")) got.parityIndex = 1;
        if (parts.contains("address")) got.address = 7;
        // The address is compared only when the profile holds one.
        if (parts.contains("address") && !parts.contains("read")) want.address = 8;
        QCOMPARE(Differences(want, got), named);
    }

    // The address goes last: the line settings and everything before them reach the module at its
    // old address, whatever the address write does to it.
    void addressWrittenLast() {
        Settings s = Sample();
        s.address = 9;
        QStringList order;
        // The requests are all built for module 1, the address write included, since the module
        // still answers there until that write has been carried out. Cutting at 17 characters
        // keeps the order and target of the writes visible without the data and CRC.
        for (const Write& w : PlanWrites(s))
            order << QString::fromStdString(w.what + ' ' +
                                            tk86::GetHEXString(RequestFrame(1, w)).substr(0, 17));
        QCOMPARE(order, (QStringList{"types 01 10 00 DC 00 04", "offsets 01 10 01 F4 00 04",
                                     "baud 01 06 00 1F 00 06", "stop 01 06 00 22 00 01",
                                     "parity 01 06 00 23 00 02", "address 01 06 00 1E 00 09"}));
    }
};

// These tests need no window, so the program runs with a core application only. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestProfile)
#include "test_profile.moc"
