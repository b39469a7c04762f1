// SPDX-License-Identifier: GPL-3.0-or-later
// What the bytes after a request come to: each outcome told as it is, in the status bar's words, with
// its exit status. One table: the request, what came back, the words, the status.
#include "cli/outcomes.h"
#include "cli/run.h"
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "device/replycheck.h"
#include "profile/writes.h"

#include <QtTest>

namespace {

using tk86::ByteArray;

// Skipping empty parts lets an empty text give no bytes at all, which the row "nothing" needs.
ByteArray Hex(const QString& text) {
    ByteArray b;
    for (const QString& part : text.split(' ', Qt::SkipEmptyParts))
        b.push_back(static_cast<std::uint8_t>(part.toUInt(nullptr, 16)));
    return b;
}

// The bytes with their trailer.
ByteArray Framed(const QString& text) {
    // The trailer is computed before it is appended, low byte first; the rows that expect a
    // verdict other than "CRC error" on a full frame depend on it being right.
    ByteArray b = Hex(text);
    std::uint8_t lo = 0, hi = 0;
    tk86::GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
    return b;
}

} // namespace

// Each row runs the whole chain: CheckReply sorts the bytes against the request, OutcomeOf maps
// its kind, and the same Told then gives both the words and, through its outcome, the exit status.
class TestCliOutcomes : public QObject {
    Q_OBJECT
private slots:
    void toldAsTheyAre_data() {
        QTest::addColumn<QString>("request");  // "read 1" (station 1, one register) or "write"
        QTest::addColumn<QByteArray>("reply"); // the bytes, hex
        QTest::addColumn<QString>("words");
        QTest::addColumn<int>("exit");
        // Replies are kept as hex text, so a row can put noise before a good frame or bytes after
        // it by joining strings.
        auto bytes = [](const ByteArray& b) { return QByteArray::fromStdString(tk86::GetHEXString(b)); };
        // Seven bytes: station, function, byte count, two of data and two of trailer. This is the
        // 7 in the "expected" texts below.
        const QByteArray id = bytes(Framed("01 03 02 BE EF"));
        QTest::newRow("answered") << "read 1" << id << "answered" << 0;
        // The two bytes before the frame do not count against its length: the reply is found
        // behind them.
        QTest::newRow("answered after noise") << "read 1"
                                              << "00 FF " + id << "answered" << 0;
        QTest::newRow("nothing") << "read 1" << QByteArray() << "no reply within 500 ms" << 1;
        QTest::newRow("cut after the byte count")
            << "read 1" << QByteArray("01 03 02") << "incomplete reply after 3 bytes" << 1;
        // One byte takes the singular "byte".
        QTest::newRow("cut after the station")
            << "read 1" << QByteArray("01") << "incomplete reply after 1 byte" << 1;
        QTest::newRow("exception cut short")
            << "read 1" << QByteArray("01 83 02") << "incomplete reply after 3 bytes" << 1;
        // Puts 00 in place of the last trailer byte, which breaks the CRC as long as that byte is
        // not 00 already.
        QTest::newRow("a broken trailer")
            << "read 1" << QByteArray(id).replace(id.size() - 2, 2, "00") << "CRC error" << 1;
        QTest::newRow("noise") << "read 1" << QByteArray("3A 7F 00 12") << "CRC error" << 1;
        // Station 7 is not named here, since no trailer vouches for the byte; the framed reply of
        // station 7 further down is told as such.
        QTest::newRow("noise that starts as another station")
            << "read 1" << QByteArray("07 03 02 00") << "CRC error" << 1;
        QTest::newRow("another function")
            << "read 1" << bytes(Framed("01 04 02 00 01")) << "wrong function 04" << 1;
        QTest::newRow("another station")
            << "read 1" << bytes(Framed("07 03 02 00 01")) << "reply from station 7" << 1;
        QTest::newRow("two bytes more") << "read 1" << id + " 55 AA"
                                        << "wrong reply length (9 bytes, 7 expected)" << 1;
        // Byte count 4 makes 3 + 4 + 2 = 9 bytes, told in the same words as two stray bytes after
        // a good reply.
        QTest::newRow("two registers for one") << "read 1" << bytes(Framed("01 03 04 00 01 00 02"))
                                               << "wrong reply length (9 bytes, 7 expected)" << 1;
        // The frame has the expected 7 bytes and a good trailer, so the total length cannot show
        // the error; the byte count itself is compared, 3 against 2.
        QTest::newRow("byte count wrong") << "read 1" << bytes(Framed("01 03 03 00 01"))
                                          << "wrong reply length (byte count 3, 2 expected)" << 1;
        QTest::newRow("exception 02")
            << "read 1" << bytes(Framed("01 83 02")) << "exception 02: illegal data address" << 4;
        QTest::newRow("exception 07")
            << "read 1" << bytes(Framed("01 83 07")) << "exception 07: negative acknowledge" << 4;
        // A code with no name is told by its number alone, and still exits with 4 as any exception
        // here does.
        QTest::newRow("exception 00") << "read 1" << bytes(Framed("01 83 00")) << "exception 00" << 4;
        QTest::newRow("exception 55") << "read 1" << bytes(Framed("01 83 55")) << "exception 55" << 4;
        // The length is judged before the exception counts: 6 bytes instead of 5 give status 1,
        // not 4.
        QTest::newRow("exception with a byte more") << "read 1" << bytes(Framed("01 83 02")) + " 00"
                                                    << "wrong reply length (6 bytes, 5 expected)" << 1;
        // A single-register write is answered by its own echo, so the reply equals the request:
        // register 01 F4, value 00 05.
        QTest::newRow("write echoed") << "write" << bytes(Framed("01 06 01 F4 00 05")) << "answered" << 0;
        QTest::newRow("write answered by a read")
            << "write" << bytes(Framed("01 03 02 00 05")) << "wrong function 03" << 1;
        // FA is 250, above the 247 that Modbus gives to stations, and is still checked like any
        // other address.
        QTest::newRow("station 250") << "read 250" << bytes(Framed("FA 03 02 00 01")) << "answered" << 0;
    }
    void toldAsTheyAre() {
        QFETCH(QString, request);
        QFETCH(QByteArray, reply);
        QFETCH(QString, words);
        QFETCH(int, exit);
        const QStringList r = request.split(' ');
        // The second word is read for "read" alone; "write" stands for one fixed frame to station
        // 1, register 0x01F4, value 5.
        const ByteArray req = r[0] == "read"
                                  ? tk86::profile::ReadFrame(static_cast<std::uint8_t>(r[1].toInt()), 0x21, 1)
                                  : tk86::profile::RequestFrame(1, {0x01F4, {5}, "offset1"});
        const tk86::ReplyCheck c = tk86::CheckReply(req, Hex(QString::fromLatin1(reply)));
        // The values are given by position, so they must follow the order of Told's fields. 500 is
        // the wait in ms that the row "nothing" prints.
        tk86::cli::Told told{tk86::cli::OutcomeOf(c.kind),
                             500,
                             static_cast<int>(c.received),
                             static_cast<int>(c.expected),
                             c.station,
                             c.function,
                             c.code,
                             c.byteCount};
        QCOMPARE(tk86::cli::Words(told), words);
        QCOMPARE(tk86::cli::ExitOf(told.outcome), exit);
    }

    // The receiver knows a reply is whole from its first bytes.
    void replySizeFromTheFirstBytes_data() {
        QTest::addColumn<QByteArray>("soFar");
        QTest::addColumn<int>("size"); // -1: not known
        QTest::newRow("one byte") << QByteArray("01") << -1;
        // Station and function settle it, before the byte count is in: 3 bytes, 2 for the one
        // register asked for and 2 of trailer.
        QTest::newRow("the answer") << QByteArray("01 03") << 7;
        // 83 is function 03 with the top bit set; an exception is station, function, code and
        // trailer, 5 bytes.
        QTest::newRow("an exception") << QByteArray("01 83") << 5;
        // The size rests on the request, so a reply from a station that was not asked leaves it
        // unknown.
        QTest::newRow("another station") << QByteArray("02 03") << -1;
        QTest::newRow("another function") << QByteArray("01 04") << -1;
    }
    void replySizeFromTheFirstBytes() {
        QFETCH(QByteArray, soFar);
        QFETCH(int, size);
        const auto got =
            tk86::ReplySizeSoFar(tk86::profile::ReadFrame(1, 0x21, 1), Hex(QString::fromLatin1(soFar)));
        QCOMPARE(got ? int(*got) : -1, size);
    }

    void interruptedIsNamed() {
        // Only the outcome is given; these words need none of the other fields.
        QCOMPARE(tk86::cli::Words({tk86::cli::Outcome::Interrupted}), QStringLiteral("interrupted"));
        // The shell's convention of 128 plus the signal number: 128 + 2 = 130 for SIGINT, 143 for
        // SIGTERM and 129 for SIGHUP.
        QCOMPARE(tk86::cli::Exit::Interrupted(2), 130);
        QCOMPARE(tk86::cli::Exit::Interrupted(15), 143);
        QCOMPARE(tk86::cli::Exit::Interrupted(1), 129);
    }
};

QTEST_APPLESS_MAIN(TestCliOutcomes)
#include "test_cli_outcomes.moc"
