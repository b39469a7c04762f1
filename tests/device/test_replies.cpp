// SPDX-License-Identifier: GPL-3.0-or-later
// Reply decoding: what each reply comes to, which replies are logged and which field updates each
// pending code produces.
#include "codec/hexframe.h"
#include "device/replies.h"
#include "device/requests.h"

#include <QtTest>

namespace {

// Updates as "CH1=253/10;CH2=fault;random_ID=65535;bt#5;IN_Type1=0x10": tenths, a channel's sensor
// fault, an unsigned value, a list position, a sensor code.
QString Describe(const std::vector<tk86::FieldUpdate>& updates) {
    // Puts the updates in one string in the order they were produced, so a single comparison
    // checks their number, order, control, kind and value. No updates give an empty string.
    QStringList parts;
    for (const auto& u : updates) {
        const QString name = QString::fromStdString(u.control);
        switch (u.kind) {
        case tk86::ValueKind::Tenths:
            parts << name + "=" + QString::number(u.value) + "/10";
            break;
        case tk86::ValueKind::ChannelFault:
            parts << name + "=fault";
            break;
        case tk86::ValueKind::Unsigned:
            parts << name + "=" + QString::number(u.value);
            break;
        case tk86::ValueKind::Index:
            parts << name + "#" + QString::number(u.value);
            break;
        case tk86::ValueKind::SensorCode:
            // Two hex digits, padded with a zero: code 1 becomes 0x01 and 16 becomes 0x10.
            parts << name + QStringLiteral("=0x%1").arg(u.value, 2, 16, QLatin1Char('0'));
            break;
        }
    }
    return parts.join(';');
}

tk86::ByteArray Bytes(const QString& hex) {
    if (hex.isEmpty()) return {};
    // Text that does not parse becomes the single byte EE, so it is not mistaken for a
    // deliberately empty reply.
    return tk86::GetByteArrForHexString(hex.toStdString(), " ").value_or(tk86::ByteArray{0xEE});
}

// The request a pending code's button sends to `station`; a write for 0, a one-register read for a
// code without a row.
tk86::ByteArray RequestFor(int pending, int station) {
    // The station's two digits come first and the row's template follows. Pending code 2 for
    // station 1 gives "01 03 00 28 00 01", to which CompleteFrame adds the trailer.
    const std::string digits = tk86::HexByte(static_cast<std::uint8_t>(station));
    const tk86::CommandRow* row = tk86::FindRead(static_cast<tk86::Pending>(pending));
    const std::string text = row            ? digits + std::string(row->templ)
                             : pending == 0 ? digits + " 06 00 1F 00 05"
                                            : digits + " 03 00 30 00 01";
    // A text that cannot be completed ends up as an empty request, which DecodeReply answers with
    // Unrequested; a row expecting another status then fails.
    return tk86::CompleteFrame(text).value_or(tk86::ByteArray{});
}

using Status = tk86::ReplyStatus;

} // namespace

class TestReplies : public QObject {
    Q_OBJECT
private slots:
    // Each row gives the pending code and station from which decode() builds the request, then the
    // raw reply and the expected outcome. Whether a reply is logged is separate from its status: a
    // wrong length or an exception is logged although it updates nothing.
    void decode_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("station"); // of the request
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("log");
        QTest::addColumn<QString>("updates");
        QTest::addColumn<Status>("status");
        auto row = [](const char* tag, int pending, int station, const char* reply, bool log,
                      const char* updates, Status status = Status::Answered) {
            QTest::newRow(tag) << pending << station << reply << log << QString::fromUtf8(updates) << status;
        };
        // Byte count 08 stands for four registers of two bytes each, high byte first. The same
        // bytes serve temperatures, offsets and a request for a single register.
        const char* four = "01 03 08 00 FD F8 00 00 64 FF 9C AC E6"; // 253, -2048, 100, -100

        // Values into their fields
        row("CH1 25.3", 2, 1, "01 03 02 00 FD 79 C5", true, "CH1=253/10");
        // F8 00 is -2048, which a channel temperature turns into a sensor fault. The internal
        // temperature and the offsets below get the same bytes and keep the number.
        row("CH1 error", 2, 1, "01 03 02 F8 00 FB 84", true, "CH1=fault");
        row("CH2", 3, 1, "01 03 02 00 FD 79 C5", true, "CH2=253/10");
        row("CH3 whole", 4, 1, "01 03 02 00 64 B9 AF", true, "CH3=100/10");
        row("CH4 -0.5", 5, 1, "01 03 02 FF FB B8 37", true, "CH4=-5/10");
        row("CH1 zero", 2, 1, "01 03 02 00 00 B8 44", true, "CH1=0/10");
        row("all temperatures", 6, 1, four, true, "CH1=253/10;CH2=fault;CH3=100/10;CH4=-100/10");
        row("internal -2048 is a value", 18, 1, "01 03 02 F8 00 FB 84", true, "device_Temp=-2048/10");
        row("internal 25", 18, 1, "01 03 02 00 FA 38 07", true, "device_Temp=250/10");
        row("offset -2048 is a value", 31, 1, "01 03 02 F8 00 FB 84", true, "just1=-2048/10");
        row("offset 2", 32, 1, "01 03 02 00 FD 79 C5", true, "just2=253/10");
        row("offset 3", 33, 1, "01 03 02 FF FB B8 37", true, "just3=-5/10");
        row("offset 4", 34, 1, "01 03 02 00 00 B8 44", true, "just4=0/10");
        row("all offsets", 35, 1, four, true, "just1=253/10;just2=-2048/10;just3=100/10;just4=-100/10");
        // 01 02 is 258. The reply is shown as received, although ParseAddressValue would refuse to
        // send that value.
        row("address 258", 9, 1, "01 03 02 01 02 38 15", true, "fhGPRSaddr=258");
        // FF FF must come out as 65535 here, whereas the same word is -1 when read as a
        // temperature.
        row("ID 65535", 8, 1, "01 03 02 FF FF B9 F4", true, "random_ID=65535");
        row("baud 9600", 10, 1, "01 03 02 00 05 78 47", true, "bt#5");
        // Index 8 passes through the decoder like the other list positions.
        row("baud 43000 goes to the guard", 10, 1, "01 03 02 00 08 B9 82", true, "bt#8");
        // 01 05 is 261 as a word, but only the low byte, 5, counts as the list position.
        row("baud index from the low byte", 10, 1, "01 03 02 01 05 79 D7", true, "bt#5");
        row("stop bits 2.0", 50, 1, "01 03 02 00 02 39 85", true, "usart_stop#2");
        row("parity ODD", 51, 1, "01 03 02 00 01 79 84", true, "usart_PS#1");
        // Types are passed on as sensor codes, not list positions: K is 0x10 here, and its
        // position in the list is 2.
        row("type K", 11, 1, "01 03 02 00 10 B9 88", true, "IN_Type1=0x10");
        row("type N", 12, 1, "01 03 02 00 17 F8 4A", true, "IN_Type2=0x17");
        row("type PT1000", 13, 1, "01 03 02 00 01 79 84", true, "IN_Type3=0x01");
        row("type PT100", 14, 1, "01 03 02 00 00 B8 44", true, "IN_Type4=0x00");

        // A step that cannot complete leaves its control as it is
        row("unknown codes skipped, no carry-over", 15, 1, "01 03 08 00 10 00 05 00 17 00 63 B8 3B", true,
            "IN_Type1=0x10;IN_Type3=0x17");
        // Code 5 lies in the gap between 1 and 16. The reply is well formed, so the status stays
        // Answered and only the update is missing.
        row("unknown code alone", 11, 1, "01 03 02 00 05 78 47", true, "");
        // 00 0C is 12; the highest rate in the request tests, 115200, has index 11.
        row("baud index beyond the list", 10, 1, "01 03 02 00 0C B8 41", true, "");
        row("stop-bit index beyond the list", 50, 1, "01 03 02 00 03 F8 45", true, "");
        row("parity index beyond the list", 51, 1, "01 03 02 00 03 F8 45", true, "");
        // The number of registers asked for fixes the length: four need 13 bytes, made up of
        // station, function, count, eight data bytes and two trailer bytes. This reply has 7.
        row("one register for four", 6, 1, "01 03 02 00 FD 79 C5", true, "", Status::WrongLength);
        row("two types for four", 15, 1, "01 03 04 00 10 00 11 3B FA", true, "", Status::WrongLength);
        // The opposite case: the bytes are valid in themselves, but the request asked for one
        // register, so not even the first value is used.
        row("four registers for one", 2, 1, four, true, "", Status::WrongLength);
        // The CRC taken over a frame together with its own trailer is zero, so two appended zero
        // bytes again form a valid trailer. Only the length check can reject this reply.
        row("frame and two zero bytes", 6, 1, "01 03 08 00 FD F8 00 00 64 FF 9C AC E6 00 00", true, "",
            Status::WrongLength);
        row("no values", 2, 1, "01 03 00 20 F0", true, "", Status::WrongLength);
        // The count announces two data bytes, but only one stands before the trailer F0 B8.
        // Trusting the count would read F0 as part of the value.
        row("value runs into the trailer", 8, 1, "01 03 02 00 F0 B8", true, "", Status::WrongLength);
        // A count of 1 is half a register, so no value can be formed.
        row("short byte count", 9, 1, "01 03 01 00 F0 48", true, "", Status::WrongLength);

        // Only read replies are decoded
        row("short frame with a good trailer", 2, 1, "01 7E 80", true, "", Status::WrongLength);
        // 83 is function 03 with the top bit set, the Modbus mark of an exception; the byte after
        // it is the exception code.
        row("exception reply", 2, 1, "01 83 02 C0 F1", true, "", Status::Exception);
        row("write echo", 10, 1, "01 06 00 1F 00 05 78 0F", true, "", Status::WrongLength);
        // The echo equals the request RequestFor builds for code 0. It counts as answered, and a
        // write has no fields to update.
        row("write pending", 0, 1, "01 06 00 1F 00 05 78 0F", true, "");
        row("read reply while a write is pending", 0, 1, "01 03 02 00 FD 79 C5", true, "",
            Status::WrongLength);
        // RequestFor falls back to a one-register read for code 7, so the length fits and the
        // reply is answered, but there is no field to put the value in.
        row("pending code without a row", 7, 1, "01 03 02 00 FD 79 C5", true, "");

        // Station of the reply
        row("other station", 2, 1, "02 03 02 00 FD 3D C5", true, "", Status::ForeignStation);
        row("own station", 2, 2, "02 03 02 00 FD 3D C5", true, "CH1=253/10");
        // A request to station 0 is not addressed to a particular device, so the station in the
        // reply is not compared.
        row("broadcast takes any station", 2, 0, "02 03 02 00 FD 3D C5", true, "CH1=253/10");

        // Dropped: neither decoded nor logged
        row("last byte altered", 2, 1, "01 03 02 00 FD 79 C6", false, "", Status::BadCrc);
        row("first byte altered", 2, 1, "03 03 02 00 FD 79 C5", false, "", Status::BadCrc);
        row("empty", 2, 1, "", false, "", Status::BadCrc);
        row("one byte", 2, 1, "01", false, "", Status::BadCrc);
        // The Modbus CRC starts at FFFF, so FF FF is the correct trailer of an empty message. The
        // reply must be refused for being too short, not by comparing the CRC.
        row("two bytes", 2, 1, "FF FF", false, "", Status::BadCrc);
        // The frame itself is valid; the pending code -1 alone makes it Ignored, which is kept
        // apart from BadCrc.
        row("auto-search running", -1, 0, "01 03 02 00 FD 79 C5", false, "", Status::Ignored);
    }
    void decode() {
        QFETCH(int, pending);
        QFETCH(int, station);
        QFETCH(QString, reply);
        QFETCH(bool, log);
        QFETCH(QString, updates);
        QFETCH(Status, status);
        const tk86::ByteArray bytes = Bytes(reply);
        const auto out =
            tk86::DecodeReply(static_cast<tk86::Pending>(pending), RequestFor(pending, station), bytes);
        QCOMPARE(out.log, log);
        QCOMPARE(Describe(out.updates), updates);
        QCOMPARE(out.status, status);
        // Holds for the rejected rows too: bytes that cannot be used are not reported as stale.
        QVERIFY(out.stale.empty());
    }

    // A reply that ends a run of earlier bytes (a late reply to the request before, or its tail) is
    // decoded alone; the bytes before it are given back as stale.
    void staleBytesBeforeTheReply_data() {
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("stale");
        QTest::addColumn<QString>("updates");
        QTest::addColumn<Status>("status");
        // The trailing space separates this frame from the one appended to it in the rows below.
        const char* internal = "01 03 02 00 FA 38 07 "; // a late reply to the internal temperature
        QTest::newRow("late reply, then CH1's") << 2 << QString(internal) + "01 03 02 00 FD 79 C5"
                                                << "01 03 02 00 FA 38 07"
                                                << "CH1=253/10" << Status::Answered;
        // The tail has lost its station, function and count, so the start of the real reply can
        // only be found by working back from the end.
        QTest::newRow("a reply's tail, then CH1's") << 2 << "00 FA 38 07 01 03 02 00 FD 79 C5"
                                                    << "00 FA 38 07"
                                                    << "CH1=253/10" << Status::Answered;
        QTest::newRow("late reply, then four")
            << 6 << QString(internal) + "01 03 08 00 FD F8 00 00 64 FF 9C AC E6"
            << "01 03 02 00 FA 38 07"
            << "CH1=253/10;CH2=fault;CH3=100/10;CH4=-100/10" << Status::Answered;
        // An exception is 5 bytes long whatever was asked for, so the search must try that length
        // as well as the expected one.
        QTest::newRow("late reply, then an exception") << 2 << QString(internal) + "01 83 02 C0 F1"
                                                       << "01 03 02 00 FA 38 07"
                                                       << "" << Status::Exception;
    }
    void staleBytesBeforeTheReply() {
        QFETCH(int, pending);
        QFETCH(QString, reply);
        QFETCH(QString, stale);
        QFETCH(QString, updates);
        QFETCH(Status, status);
        const auto out =
            tk86::DecodeReply(static_cast<tk86::Pending>(pending), RequestFor(pending, 1), Bytes(reply));
        QCOMPARE(out.status, status);
        QVERIFY(out.log);
        QCOMPARE(QString::fromStdString(tk86::GetHEXString(out.stale)), stale);
        QCOMPARE(Describe(out.updates), updates);
        // Frame and stale bytes together make up the whole input, so nothing is lost or counted
        // twice: in the first row 7 and 7 of 14 bytes.
        QCOMPARE(out.frame.size() + out.stale.size(), Bytes(reply).size());
    }

    // Each value names the register it was read from, in the order of the reply.
    void registers_data() {
        // The reply carries no register numbers; they follow from the request's start address. A
        // read from 0x28 gives its third value register 0x2A.
        QTest::addColumn<int>("pending");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QList<int>>("regs");
        QTest::newRow("four temperatures")
            << 6 << "01 03 08 00 FD F8 00 00 64 FF 9C AC E6" << QList<int>{0x28, 0x29, 0x2A, 0x2B};
        QTest::newRow("CH3 alone") << 4 << "01 03 02 00 64 B9 AF" << QList<int>{0x2A};
        QTest::newRow("internal") << 18 << "01 03 02 00 FA 38 07" << QList<int>{0x20};
        // The four codes, 10 to 13 hex, are known sensor types. An unknown one would produce no
        // update and leave its register out of the list.
        QTest::newRow("four types") << 15 << "01 03 08 00 10 00 11 00 12 00 13 99 DD"
                                    << QList<int>{0xDC, 0xDD, 0xDE, 0xDF};
    }
    void registers() {
        QFETCH(int, pending);
        QFETCH(QString, reply);
        QFETCH(QList<int>, regs);
        const auto out =
            tk86::DecodeReply(static_cast<tk86::Pending>(pending), RequestFor(pending, 1), Bytes(reply));
        QCOMPARE(out.status, Status::Answered);
        QList<int> got;
        for (const auto& u : out.updates)
            got << u.reg;
        QCOMPARE(got, regs);
    }

    void exceptionCodes() {
        // The reply's code is checked as a number here; the lines below check names separately,
        // including codes 0 and 0C, which have none.
        const auto out = tk86::DecodeReply(tk86::Pending::CH1Temp, RequestFor(2, 1), Bytes("01 83 02 C0 F1"));
        QCOMPARE(int(out.exceptionCode), 2);
        QCOMPARE(QString::fromStdString(tk86::ExceptionName(2)), QStringLiteral("非法数据地址"));
        QCOMPARE(QString::fromStdString(tk86::ExceptionName(0x0B)), QStringLiteral("网关目标设备无响应"));
        QVERIFY(tk86::ExceptionName(0).empty());
        QVERIFY(tk86::ExceptionName(0x0C).empty());
    }

    // No request sent: a frame is logged, never shown.
    void unrequested() {
        // The same bytes give CH1=253/10 in decode() when a request goes with them, so the empty
        // request alone decides the outcome.
        const auto out = tk86::DecodeReply(tk86::Pending::CH1Temp, {}, Bytes("01 03 02 00 FD 79 C5"));
        QCOMPARE(out.status, Status::Unrequested);
        QVERIFY(out.log);
        QVERIFY(out.updates.empty());
    }
};

QTEST_APPLESS_MAIN(TestReplies)
#include "test_replies.moc"
