// SPDX-License-Identifier: GPL-3.0-or-later
// Modbus TCP's framing under the master: requests wrapped under their own transaction id, and the reply
// to the latest one given as the RTU frame it stands for, piece by piece as it comes, whatever the
// network's cuts; replies to earlier requests and bytes that are no MBAP header.
#include "cli/mbap.h"
#include "codec/crc16.h"

#include <QtTest>

using tk86::ByteArray;
using tk86::cli::MbapFramer;

namespace {

// Goes through QByteArray::fromHex once the spaces are gone, so the rows below can be written as
// spaced byte pairs; an empty text gives no bytes.
ByteArray Hex(const char* text) {
    const QByteArray b = QByteArray::fromHex(QByteArray(text).replace(' ', ""));
    return ByteArray(b.begin(), b.end());
}

// Takes its argument by value, so the caller's bytes stay as they were. The CRC is taken over the
// length before either trailer byte is added, and the low byte goes first, as RTU sends it.
ByteArray WithTrailer(ByteArray b) {
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
    return b;
}

// Comparing spaced upper-case text rather than raw bytes makes a failing QCOMPARE print frames
// that can be read.
QByteArray Text(const ByteArray& b) {
    return QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size())).toHex(' ').toUpper();
}

void Feed(MbapFramer& f, const ByteArray& b) {
    f.Feed(b.data(), b.size());
}

} // namespace

// Each test builds its own MbapFramer, so transaction ids start again at 1. The order is the
// master's: Request sets the transaction awaited, Feed brings bytes in, TakeRtu hands out what
// they come to, and TakeStale tells the stations of dropped replies.
class TestCliMbap : public QObject {
    Q_OBJECT

private slots:
    void requestsGoOutUnderTheirOwnTransaction() {
        MbapFramer f;
        // The RTU frame is 8 bytes; without its two CRC bytes 6 are left, unit included, hence the
        // length field 00 06. The same frame given twice still gets a new id each time.
        const ByteArray read = WithTrailer(Hex("05 03 00 28 00 04"));
        QCOMPARE(Text(f.Request(read)), QByteArray("00 01 00 00 00 06 05 03 00 28 00 04"));
        QCOMPARE(Text(f.Request(read)), QByteArray("00 02 00 00 00 06 05 03 00 28 00 04"));
        // A broadcast goes to unit 0 as it is.
        QCOMPARE(Text(f.Request(WithTrailer(Hex("00 06 00 25 A5 5A")))),
                 QByteArray("00 03 00 00 00 06 00 06 00 25 A5 5A"));
    }

    // What arrives after the request "01 03 00 21 00 01" (transaction 1), cut where the network cut it,
    // and the RTU bytes the master reads after each piece.
    void repliesReadAsTheirRtuFrames_data() {
        QTest::addColumn<QList<QByteArray>>("pieces");
        // Holds one entry for each piece, as the test reads both lists by the same index.
        QTest::addColumn<QList<QByteArray>>("read");
        const QByteArray whole = Text(WithTrailer(Hex("01 03 02 BE EF")));
        QTest::newRow("whole") << QList<QByteArray>{"00 01 00 00 00 05 01 03 02 BE EF"}
                               << QList<QByteArray>{whole};
        // Three bytes are not yet a header, so the first take is empty; the second piece completes
        // it and the whole frame comes out.
        QTest::newRow("the header cut")
            << QList<QByteArray>{"00 01 00", "00 00 05 01 03 02 BE EF"} << QList<QByteArray>{"", whole};
        // PDU bytes are handed on as they arrive, and the trailer follows once the fifth byte
        // after the length field is in. right(5) cuts the two trailer bytes, "XX XX", out of the
        // text.
        QTest::newRow("the PDU cut") << QList<QByteArray>{"00 01 00 00 00 05 01 03", "02 BE", "EF"}
                                     << QList<QByteArray>{
                                            "01 03", "02 BE",
                                            "EF " + Text(WithTrailer(Hex("01 03 02 BE EF"))).right(5)};
        // The header promises 5 bytes and 3 came, so no trailer is made up and the master sees an
        // incomplete reply.
        QTest::newRow("cut short, never finished")
            << QList<QByteArray>{"00 01 00 00 00 05 01 03 02"} << QList<QByteArray>{"01 03 02"};
        QTest::newRow("an exception of any code") << QList<QByteArray>{"00 01 00 00 00 03 01 83 55"}
                                                  << QList<QByteArray>{Text(WithTrailer(Hex("01 83 55")))};
        QTest::newRow("another unit: the station it came from")
            << QList<QByteArray>{"00 01 00 00 00 05 07 03 02 BE EF"}
            << QList<QByteArray>{Text(WithTrailer(Hex("07 03 02 BE EF")))};
        QTest::newRow("the reply twice: bytes after the frame")
            << QList<QByteArray>{"00 01 00 00 00 05 01 03 02 BE EF 00 01 00 00 00 05 01 03 02 BE EF"}
            << QList<QByteArray>{whole + ' ' + whole};
        QTest::newRow("a reply to an earlier request first")
            << QList<QByteArray>{"00 00 00 00 00 05 02 03 02 11 11 00 01 00 00 00 05 01 03 02 BE EF"}
            << QList<QByteArray>{whole};
        // The protocol field, 77 02 here, must be zero in an MBAP header.
        QTest::newRow("no MBAP header: the bytes as they came")
            << QList<QByteArray>{"9C 13 77 02 00 00 00 00"} << QList<QByteArray>{"9C 13 77 02 00 00 00 00"};
        // The length 01 00 is 256, while a unit byte and the largest PDU, 253 bytes, make 254.
        QTest::newRow("a length beyond any PDU") << QList<QByteArray>{"00 01 00 00 01 00 01 03 02"}
                                                 << QList<QByteArray>{"00 01 00 00 01 00 01 03 02"};
    }
    void repliesReadAsTheirRtuFrames() {
        QFETCH(QList<QByteArray>, pieces);
        QFETCH(QList<QByteArray>, read);
        MbapFramer f;
        f.Request(WithTrailer(Hex("01 03 00 21 00 01")));
        for (int i = 0; i < pieces.size(); ++i) {
            Feed(f, Hex(pieces[i].constData()));
            // Taking also empties: each entry holds just the bytes new since the last take, not
            // the frame so far.
            QCOMPARE(Text(f.TakeRtu()), read[i]);
        }
    }

    void anEarlierRequestsReplyIsDroppedAndItsStationKept() {
        MbapFramer f;
        f.Request(WithTrailer(Hex("02 03 00 21 00 01")));
        f.Request(WithTrailer(Hex("03 03 00 21 00 01")));
        // Transaction 1's reply, cut by the network, then the reply asked for now.
        Feed(f, Hex("00 01 00 00 00 05 02 03"));
        // For the latest request "02 03" would already have been handed on; transaction 1 is no
        // longer the latest, so its bytes are held back from the first.
        QCOMPARE(Text(f.TakeRtu()), QByteArray());
        // The first three bytes end the dropped reply, 2 + 3 = 5, and the next header starts right
        // after them.
        Feed(f, Hex("02 12 34 00 02 00 00 00 05 03 03 02 56 78"));
        QCOMPARE(Text(f.TakeRtu()), Text(WithTrailer(Hex("03 03 02 56 78"))));
        // Station 2 is told once although its reply came in two pieces, and the second take finds
        // the list emptied.
        QCOMPARE(f.TakeStale(), std::vector<int>{2});
        QCOMPARE(f.TakeStale(), std::vector<int>{});
    }

    void theRestOfAReplyCutByTheLastWaitAnswersNothing() {
        MbapFramer f;
        f.Request(WithTrailer(Hex("01 03 00 21 00 01")));
        Feed(f, Hex("00 01 00 00 00 05 01 03"));
        QCOMPARE(Text(f.TakeRtu()), QByteArray("01 03"));
        // Three of the five bytes of transaction 1 are still due when this request makes it an
        // earlier one.
        f.Request(WithTrailer(Hex("02 03 00 21 00 01")));
        // The framer has to remember the bytes still due across Request: read as a header, 02 BE
        // EF 00 would have a protocol field of EF 00 and come out as raw bytes.
        Feed(f, Hex("02 BE EF 00 02 00 00 00 05 02 03 02 56 78"));
        QCOMPARE(Text(f.TakeRtu()), Text(WithTrailer(Hex("02 03 02 56 78"))));
        QCOMPARE(f.TakeStale(), std::vector<int>{1});
    }
};

QTEST_APPLESS_MAIN(TestCliMbap)
#include "test_cli_mbap.moc"
