// SPDX-License-Identifier: GPL-3.0-or-later
// Frame codec: CRC trailers, hex frame text both ways, request completion, the integer list.
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "codec/intlist.h"

#include <QtTest>

using tk86::ByteArray;
// Test columns store their values in a QVariant, so this type has to be declared to Qt before
// addColumn and QFETCH can use it.
Q_DECLARE_METATYPE(ByteArray)

namespace {
// For byte strings fixed in the tests. The text must be valid, since the parser's result is used
// without a check; bad text belongs in the parse() table, which looks at the optional itself.
ByteArray hex(const char* text) {
    return *tk86::GetByteArrForHexString(text, " ");
}
} // namespace

// The tables go from the checksum through text conversion to complete requests, so when several
// fail together the earliest one is the best place to start: a fault in the CRC or the hex parser
// also breaks the completion tests.
class TestCodec : public QObject {
    Q_OBJECT
private slots:
    // The two bytes are listed in the order they have on the wire, low byte first.
    void crcTrailer_data() {
        QTest::addColumn<ByteArray>("data");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        QTest::newRow("read CH1") << hex("01 03 00 28 00 01") << 0x04 << 0x02;
        QTest::newRow("read 10 from 0") << hex("01 03 00 00 00 0A") << 0xC5 << 0xCD;
        QTest::newRow("probe") << hex("00 03 00 00 00 05") << 0x84 << 0x18;
        // The digits 1 to 9 as characters are the customary check input for CRC algorithms; for
        // the Modbus CRC the result is 0x4B37, here split into 37 and 4B.
        QTest::newRow("check value") << ByteArray{'1', '2', '3', '4', '5', '6', '7', '8', '9'} << 0x37
                                     << 0x4B;
        // With no data the CRC keeps its starting value, FFFF.
        QTest::newRow("nothing") << ByteArray{} << 0xFF << 0xFF;
    }
    void crcTrailer() {
        QFETCH(ByteArray, data);
        QFETCH(int, lo);
        QFETCH(int, hi);
        std::uint8_t l = 0, h = 0;
        tk86::GetCRC(data, static_cast<int>(data.size()), l, h);
        QCOMPARE(int(l), lo);
        QCOMPARE(int(h), hi);
    }

    void crcOnlyCoversNums() {
        std::uint8_t l = 0, h = 0;
        // AA BB lies beyond the count of 6, so the result must equal that of the six bytes alone,
        // the "read CH1" row above.
        tk86::GetCRC(hex("01 03 00 28 00 01 AA BB"), 6, l, h);
        QCOMPARE(int(l), 0x04);
        // A count of zero or less covers no bytes and must give the starting value, whatever the
        // array holds.
        tk86::GetCRC(hex("01 02"), 0, l, h);
        QCOMPARE(int(l), 0xFF);
        QCOMPARE(int(h), 0xFF);
        tk86::GetCRC(hex("01 02"), -3, l, h);
        QCOMPARE(int(h), 0xFF);
    }

    void checkCrc_data() {
        QTest::addColumn<ByteArray>("frame");
        QTest::addColumn<bool>("ok");
        QTest::newRow("0 bytes") << ByteArray{} << false;
        QTest::newRow("1 byte") << ByteArray{0xFF} << false;
        // FF FF is the correct CRC of an empty message, so this frame would pass if the length
        // were not checked as well.
        QTest::newRow("2 bytes FF FF") << ByteArray{0xFF, 0xFF} << false;
        QTest::newRow("2 bytes 00 00") << ByteArray{0x00, 0x00} << false;
        // The shortest acceptable frame: one byte of content and its two CRC bytes.
        QTest::newRow("3 bytes") << hex("01 7E 80") << true;
        QTest::newRow("request") << hex("01 03 00 28 00 01 04 02") << true;
        QTest::newRow("reply 253") << hex("01 03 02 00 FD 79 C5") << true;
        const ByteArray good = hex("01 03 00 28 00 01 04 02");
        for (std::size_t i = 0; i < good.size(); ++i) {
            ByteArray bad = good;
            // Flips the lowest bit of one byte. The loop covers the CRC bytes too, so damage to
            // the trailer must be noticed just like damage to the content.
            bad[i] ^= 0x01;
            QTest::newRow(qPrintable(QStringLiteral("byte %1 changed").arg(i))) << bad << false;
        }
    }
    void checkCrc() {
        QFETCH(ByteArray, frame);
        QFETCH(bool, ok);
        QCOMPARE(tk86::CheckCRC(frame, static_cast<int>(frame.size())), ok);
    }

    // The count claims three bytes where there are two; the check must refuse this before reading
    // past the end.
    void checkCrcNumsBeyondArray() { QVERIFY(!tk86::CheckCRC(hex("01 7E"), 3)); }

    void hexText_data() {
        QTest::addColumn<ByteArray>("bytes");
        QTest::addColumn<QString>("text");
        QTest::newRow("padded upper case") << ByteArray{1, 10, 255} << "01 0A FF";
        QTest::newRow("empty") << ByteArray{} << "";
        QTest::newRow("one") << ByteArray{0} << "00";
    }
    void hexText() {
        QFETCH(ByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(bytes)), text);
    }

    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<ByteArray>("bytes");
        // Spaces around the text are ignored, but two in a row inside it leave an empty piece
        // between them, and that is refused below.
        QTest::newRow("lower case, outer spaces")
            << " 01 03 00 1f 00 01 " << true << ByteArray{1, 3, 0, 31, 0, 1};
        QTest::newRow("one digit") << "5" << true << ByteArray{5};
        // The limit is on the value and not on the digits: 00FF is 255 and fits a byte, while 1FF
        // is 511 and does not.
        QTest::newRow("leading zeros") << "00FF" << true << ByteArray{255};
        QTest::newRow("template case")
            << "01 10 00 dc 00 04 08" << true << ByteArray{1, 0x10, 0, 0xDC, 0, 4, 8};
        QTest::newRow("two spaces inside") << "01  03" << false << ByteArray{};
        QTest::newRow("above a byte") << "1FF" << false << ByteArray{};
        QTest::newRow("not hex") << "0G" << false << ByteArray{};
        QTest::newRow("sign") << "-1" << false << ByteArray{};
        // Text without any byte is a refusal and not an empty array, so a caller can tell that
        // there is nothing to send.
        QTest::newRow("empty") << "" << false << ByteArray{};
        QTest::newRow("only spaces") << "   " << false << ByteArray{};
        // Only the given delimiter separates bytes; other white space makes the piece invalid.
        QTest::newRow("tab") << "01\t02" << false << ByteArray{};
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(ByteArray, bytes);
        const auto got = tk86::GetByteArrForHexString(text.toStdString(), " ");
        QCOMPARE(got.has_value(), ok);
        if (ok) QCOMPARE(*got, bytes);
    }

    void parseOtherDelimiter() {
        QCOMPARE(*tk86::GetByteArrForHexString("01,02", ","), (ByteArray{1, 2}));
        // An empty delimiter gives no way to split the text, so it is refused even though the text
        // is fine with a space.
        QVERIFY(!tk86::GetByteArrForHexString("01 02", "").has_value());
    }

    void completeFrame_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("wire");
        QTest::newRow("probe") << "00 03 00 00 00 05"
                               << "00 03 00 00 00 05 84 18";
        QTest::newRow("read all temperatures") << "01 03 00 28 00 04"
                                               << "01 03 00 28 00 04 C4 01";
        // -0.5 is -5 tenths, which is FF FB as a signed 16-bit register value.
        QTest::newRow("offset -0.5") << "01 06 01 F4 FF FB"
                                     << "01 06 01 F4 FF FB C9 B7";
        // The input has 1f and the expected text 1F, because the bytes are formatted anew and the
        // case of the input is lost.
        QTest::newRow("baud index 5") << "01 06 00 1f 00 05"
                                      << "01 06 00 1F 00 05 78 0F";
        QTest::newRow("four types") << "01 10 00 dc 00 04 08 00 00 00 01 00 10 00 17"
                                    << "01 10 00 DC 00 04 08 00 00 00 01 00 10 00 17 18 DF";
    }
    void completeFrame() {
        QFETCH(QString, text);
        QFETCH(QString, wire);
        const auto bytes = tk86::CompleteFrame(text.toStdString());
        QVERIFY(bytes.has_value());
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(*bytes)), wire);
        // Checks the trailer through the receiving side as well, so both directions must agree on
        // the byte order of the CRC.
        QVERIFY(tk86::CheckCRC(*bytes, static_cast<int>(bytes->size())));
    }

    // One bad piece refuses the whole text; the valid 01 before it must not become a shortened
    // frame.
    void completeFrameRefusesBadText() { QVERIFY(!tk86::CompleteFrame("01 3G").has_value()); }

    void intList_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("scan rates") << "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200" << true
                                    << QList<int>{300,   600,   1200,  2400,  4800,  9600,
                                                  19200, 38400, 56000, 57600, 115200};
        QTest::newRow("one") << "9600" << true << QList<int>{9600};
        QTest::newRow("negative") << "-5,7" << true << QList<int>{-5, 7};
        // An empty piece is an error and not a zero, and nothing of the valid 1 before it is
        // returned.
        QTest::newRow("empty piece") << "1,,2" << false << QList<int>{};
        QTest::newRow("empty") << "" << false << QList<int>{};
        // Unlike the hex parser, which drops outer spaces, this one accepts no space at all.
        QTest::newRow("space") << "1, 2" << false << QList<int>{};
        QTest::newRow("not decimal") << "0x10" << false << QList<int>{};
        // One more than the largest 32-bit int, 2147483647; it must be refused and not wrap round
        // to a negative number.
        QTest::newRow("overflow") << "2147483648" << false << QList<int>{};
    }
    void intList() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QList<int>, values);
        const auto got = tk86::initArr_Long(text.toStdString());
        QCOMPARE(got.has_value(), ok);
        // The values are copied into a QList because that is the column's type, and compared only
        // when there are any to read.
        if (ok) QCOMPARE(QList<int>(got->begin(), got->end()), values);
    }
};

// The codec functions need no event loop, so the tests run without an application object.
QTEST_APPLESS_MAIN(TestCodec)
#include "test_codec.moc"
