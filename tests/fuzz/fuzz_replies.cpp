// Reply decoding for every pending code. Whatever the bytes, a value shown must be one the module
// sent: a 16-bit word of a read reply with a correct trailer, addressed to the station asked, lying
// wholly before the trailer.
//
// Input: byte 0 picks the pending code (bit 7 set: the fuzzer's bytes get a correct trailer appended,
// so decoding is reached often), byte 1 is the station the request went to, the rest is the reply.
#include "codec/crc16.h"
#include "codec/hexframe.h"
#include "device/registers.h"
#include "device/replies.h"
#include "device/requests.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

// Every code a read button sets, the write/restart code, the auto-search code and a few unused ones.
constexpr std::array<int, 28> Codes = {2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 18,
                                       31, 32, 33, 34, 35, 50, 51, 0,  -1, 1,  7,  16, 99, 52};

constexpr std::array<std::string_view, 18> Controls = {
    "CH1",   "CH2",      "CH3",      "CH4",      "random_ID",  "fhGPRSaddr",
    "bt",    "IN_Type1", "IN_Type2", "IN_Type3", "IN_Type4",   "device_Temp",
    "just1", "just2",    "just3",    "just4",    "usart_stop", "usart_PS"};

void Check(bool ok) {
    if (!ok) std::abort();
}

bool Known(const std::string& control) {
    for (std::string_view c : Controls)
        if (c == control) return true;
    return false;
}

// True when the word w (read signed or unsigned as asked) sits at some position 3.. before the trailer.
bool Sent(const tk86::ByteArray& reply, long w, bool isSigned) {
    for (std::size_t p = 3; p + 1 + 2 < reply.size(); ++p) {
        const unsigned raw = static_cast<unsigned>(reply[p] << 8 | reply[p + 1]);
        const long v = isSigned ? static_cast<std::int16_t>(raw) : static_cast<long>(raw);
        if (v == w) return true;
    }
    return false;
}

// The low byte at some position 4.. before the trailer maps to the list position shown.
bool SentIndex(const tk86::ByteArray& reply, const std::string& control, int index) {
    const bool type = control.rfind("IN_Type", 0) == 0;
    for (std::size_t p = 4; p + 2 < reply.size(); ++p) {
        if (!type && reply[p] == index) return true;
        std::uint8_t pos = 0xFF;
        tk86::type_to_ListIndex(reply[p], pos);
        if (type && pos == index) return true;
    }
    return false;
}

// "25.3" -> 253 (tenths), "7" -> 70; false when the text is no such decimal.
bool TenthsOf(const std::string& text, long& out) {
    const std::size_t dot = text.find('.');
    long whole = 0;
    const char* b = text.data();
    const char* e = text.data() + (dot == std::string::npos ? text.size() : dot);
    const bool neg = b != e && *b == '-';
    auto r = std::from_chars(neg ? b + 1 : b, e, whole);
    if (r.ec != std::errc() || r.ptr != e) return false;
    long tenth = 0;
    if (dot != std::string::npos) {
        if (text.size() != dot + 2 || text[dot + 1] < '1' || text[dot + 1] > '9') return false;
        tenth = text[dot + 1] - '0';
    }
    out = whole * 10 + tenth;
    if (neg) out = -out;
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int pending = Codes[(data[0] & 0x7F) % Codes.size()];
    const std::uint8_t station = data[1];
    tk86::ByteArray reply(data + 2, data + size);
    if (data[0] & 0x80) {
        std::uint8_t lo = 0, hi = 0;
        tk86::GetCRC(reply, static_cast<int>(reply.size()), lo, hi);
        reply.push_back(lo);
        reply.push_back(hi);
    }

    // The request that the pending code's button sends to the station.
    const auto code = static_cast<tk86::Pending>(pending);
    const tk86::CommandRow* row = tk86::FindRead(code);
    const std::string digits = tk86::HexByte(station);
    const tk86::ByteArray request =
        tk86::CompleteFrame(row ? digits + std::string(row->templ) : digits + " 06 00 1F 00 05").value();

    const tk86::ReplyOutcome out = tk86::DecodeReply(code, request, reply);
    if (code == tk86::Pending::AutoDetect) {
        Check(!out.log && out.updates.empty());
        return 0;
    }
    // The frame decoded is the whole reply or its tail, with a correct trailer.
    Check(out.stale.size() + out.frame.size() == reply.size());
    const bool good = out.frame.size() >= 3 && tk86::CheckCRC(out.frame, static_cast<int>(out.frame.size()));
    Check(out.log == good);
    if (!good || out.updates.empty()) return 0;
    reply = out.frame;
    // Only a read reply from the station asked carries values.
    Check(reply[1] == 0x03);
    Check(station == 0 || reply[0] == station);
    Check(out.updates.size() <= 4);
    for (const tk86::FieldUpdate& u : out.updates) {
        Check(Known(u.control));
        if (u.kind == tk86::UpdateKind::SelectIndex) {
            Check(u.index >= 0 && u.index < 12);
            Check(SentIndex(reply, u.control, u.index));
            continue;
        }
        if (u.text == "错误") {
            Check(u.control.rfind("CH", 0) == 0 && Sent(reply, -2048, true));
            continue;
        }
        if (u.control == "random_ID" || u.control == "fhGPRSaddr") {
            long v = 0;
            auto r = std::from_chars(u.text.data(), u.text.data() + u.text.size(), v);
            Check(r.ec == std::errc() && r.ptr == u.text.data() + u.text.size());
            Check(Sent(reply, v, false));
            continue;
        }
        long tenths = 0;
        Check(TenthsOf(u.text, tenths));
        Check(Sent(reply, tenths, true));
    }
    return 0;
}
