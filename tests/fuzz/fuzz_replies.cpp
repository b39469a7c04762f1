// SPDX-License-Identifier: GPL-3.0-or-later
// Reply decoding for every pending code, against a decoding worked out here on its own: given the
// request (its pending code and station, and so its registers), values come only from a reply of
// that station (any for a broadcast) with a correct trailer, the request's function, a byte count of
// twice the registers and exactly that length; or from such a reply at the end of earlier bytes,
// which are then stale. Each value comes from its fixed position; the updates must be exactly these,
// in this order, each with its register, and a value that names no list position gives no update.
//
// Input: byte 0 picks the pending code (bit 7 set: a correct trailer is appended; bit 6 set: the
// reply starts as a read reply of the station asked with the right byte count, so decoding is
// reached often), byte 1 is the station the request went to, the rest is the reply.
#include "device/replies.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

void Check(bool ok) {
    if (!ok) std::abort();
}

using Bytes = std::vector<std::uint8_t>;

// CRC-16/MODBUS, bit by bit.
std::uint16_t Crc(const Bytes& b, std::size_t n) {
    std::uint16_t crc = 0xFFFF;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= b[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                            : static_cast<std::uint16_t>(crc >> 1);
    }
    return crc;
}

bool TrailerGood(const Bytes& b) {
    if (b.size() < 3) return false;
    const std::uint16_t crc = Crc(b, b.size() - 2);
    return b[b.size() - 2] == (crc & 0xFF) && b[b.size() - 1] == (crc >> 8);
}

enum class Kind { Temperature, Tenths, Unsigned, Index, Type };

struct Field {
    std::string_view control;
    Kind kind;
    std::size_t at; // the value's high byte; its low byte follows
    int listSize = 0;
};

struct Decoding {
    int pending;
    std::uint16_t reg; // the first register the request reads; one a field
    std::vector<Field> fields;
};

// Where each pending code's values lie in its reply (station, function, byte count, then words).
const std::vector<Decoding>& Decodings() {
    using K = Kind;
    static const std::vector<Decoding> table = {
        {2, 0x0028, {{"CH1", K::Temperature, 3}}},
        {3, 0x0029, {{"CH2", K::Temperature, 3}}},
        {4, 0x002A, {{"CH3", K::Temperature, 3}}},
        {5, 0x002B, {{"CH4", K::Temperature, 3}}},
        {6,
         0x0028,
         {{"CH1", K::Temperature, 3},
          {"CH2", K::Temperature, 5},
          {"CH3", K::Temperature, 7},
          {"CH4", K::Temperature, 9}}},
        {8, 0x0021, {{"random_ID", K::Unsigned, 3}}},
        {9, 0x001E, {{"fhGPRSaddr", K::Unsigned, 3}}},
        {10, 0x001F, {{"bt", K::Index, 3, 12}}},
        {11, 0x00DC, {{"IN_Type1", K::Type, 3}}},
        {12, 0x00DD, {{"IN_Type2", K::Type, 3}}},
        {13, 0x00DE, {{"IN_Type3", K::Type, 3}}},
        {14, 0x00DF, {{"IN_Type4", K::Type, 3}}},
        {15,
         0x00DC,
         {{"IN_Type1", K::Type, 3},
          {"IN_Type2", K::Type, 5},
          {"IN_Type3", K::Type, 7},
          {"IN_Type4", K::Type, 9}}},
        {18, 0x0020, {{"device_Temp", K::Tenths, 3}}},
        {31, 0x01F4, {{"just1", K::Tenths, 3}}},
        {32, 0x01F5, {{"just2", K::Tenths, 3}}},
        {33, 0x01F6, {{"just3", K::Tenths, 3}}},
        {34, 0x01F7, {{"just4", K::Tenths, 3}}},
        {35,
         0x01F4,
         {{"just1", K::Tenths, 3},
          {"just2", K::Tenths, 5},
          {"just3", K::Tenths, 7},
          {"just4", K::Tenths, 9}}},
        {50, 0x0022, {{"usart_stop", K::Index, 3, 3}}},
        {51, 0x0023, {{"usart_PS", K::Index, 3, 3}}},
    };
    return table;
}

// Every code a read button sets, the write/restart code, the auto-search code and a few unused ones.
constexpr std::array<int, 28> Codes = {2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 18,
                                       31, 32, 33, 34, 35, 50, 51, 0,  -1, 1,  7,  16, 99, 52};

// Sensor codes in list order.
constexpr std::array<std::uint8_t, 10> TypeCodes = {0x00, 0x01, 0x10, 0x11, 0x12,
                                                    0x13, 0x14, 0x15, 0x16, 0x17};

std::optional<tk86::FieldUpdate> Decode(const Field& f, std::uint16_t reg, const Bytes& r) {
    const std::uint8_t high = r[f.at], low = r[f.at + 1];
    const int word = high << 8 | low;
    const int signedWord = word >= 0x8000 ? word - 0x10000 : word;
    tk86::FieldUpdate u;
    u.control = std::string(f.control);
    u.reg = reg;
    switch (f.kind) {
    case Kind::Temperature:
        u.kind = signedWord == -2048 ? tk86::ValueKind::ChannelFault : tk86::ValueKind::Tenths;
        u.value = signedWord;
        return u;
    case Kind::Tenths:
        u.kind = tk86::ValueKind::Tenths;
        u.value = signedWord;
        return u;
    case Kind::Unsigned:
        u.kind = tk86::ValueKind::Unsigned;
        u.value = word;
        return u;
    case Kind::Index:
        if (low >= f.listSize) return std::nullopt;
        u.kind = tk86::ValueKind::Index;
        u.value = low;
        return u;
    case Kind::Type:
        for (const std::uint8_t code : TypeCodes) {
            if (code != low) continue;
            u.kind = tk86::ValueKind::SensorCode;
            u.value = code;
            return u;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

const Decoding* DecodingOf(int pending) {
    for (const Decoding& d : Decodings())
        if (d.pending == pending) return &d;
    return nullptr;
}

Bytes WithTrailer(Bytes b) {
    const std::uint16_t crc = Crc(b, b.size());
    b.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    b.push_back(static_cast<std::uint8_t>(crc >> 8));
    return b;
}

// The request the pending code's button sends: a read of its registers, else a write.
Bytes RequestOf(int pending, std::uint8_t station) {
    if (const Decoding* d = DecodingOf(pending))
        return WithTrailer({station, 0x03, static_cast<std::uint8_t>(d->reg >> 8),
                            static_cast<std::uint8_t>(d->reg & 0xFF), 0x00,
                            static_cast<std::uint8_t>(d->fields.size())});
    return WithTrailer({station, 0x06, 0x00, 0x1F, 0x00, 0x05});
}

// The reply's length that answers the request: a read's header, words and trailer; a write's echo.
std::size_t AnswerLength(const Bytes& request) {
    return request[1] == 0x03 ? 5 + 2 * std::size_t(request[5]) : 8;
}

// True when `frame` answers `request` (an exception counts; it shows no value).
bool Answers(const Bytes& request, const Bytes& frame, bool& isException) {
    isException = false;
    if (!TrailerGood(frame)) return false;
    if (request[0] != 0 && frame[0] != request[0]) return false;
    if (frame[1] == (request[1] | 0x80)) return isException = frame.size() == 5;
    if (frame[1] != request[1] || frame.size() != AnswerLength(request)) return false;
    return request[1] != 0x03 || frame[2] == 2 * request[5];
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int pending = Codes[(data[0] & 0x3F) % Codes.size()];
    const std::uint8_t station = data[1];
    Bytes reply(data + 2, data + size);
    const Bytes request = RequestOf(pending, station);
    if (data[0] & 0x40)
        reply.insert(reply.begin(), {station, 0x03, static_cast<std::uint8_t>(2 * request[5])});
    if (data[0] & 0x80) reply = WithTrailer(reply);

    const tk86::ReplyOutcome out = tk86::DecodeReply(static_cast<tk86::Pending>(pending),
                                                     tk86::ByteArray(request.begin(), request.end()), reply);
    if (pending == -1) {
        Check(!out.log && out.updates.empty());
        return 0;
    }
    // The frame taken: the whole reply, or the answer at its end after stale bytes.
    Bytes frame = reply, stale;
    bool isException = false;
    bool answered = Answers(request, reply, isException);
    for (const std::size_t n : {AnswerLength(request), std::size_t(5)}) {
        if (answered || reply.size() <= n) continue;
        const Bytes tail(reply.end() - std::ptrdiff_t(n), reply.end());
        if (!Answers(request, tail, isException)) continue;
        answered = true;
        frame = tail;
        stale.assign(reply.begin(), reply.end() - std::ptrdiff_t(n));
    }
    Check(out.frame == frame);
    Check(out.stale == stale);
    Check(out.log == TrailerGood(frame));
    std::vector<tk86::FieldUpdate> expected;
    if (answered && !isException && request[1] == 0x03)
        for (std::size_t i = 0; i < DecodingOf(pending)->fields.size(); ++i)
            if (auto u = Decode(DecodingOf(pending)->fields[i],
                                static_cast<std::uint16_t>(DecodingOf(pending)->reg + i), frame))
                expected.push_back(*u);
    Check(out.updates == expected);
    return 0;
}
