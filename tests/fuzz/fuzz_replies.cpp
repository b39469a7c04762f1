// Reply decoding for every pending code, against a decoding worked out here on its own: given the
// request (its pending code and station), each value must come from its fixed position in the
// reply, and only from a read reply of that station with a correct trailer, wholly before the
// trailer. The updates must be exactly these, in this order; a value that cannot be read, or names
// no list position, gives no update.
//
// Input: byte 0 picks the pending code (bit 7 set: a correct trailer is appended; bit 6 set: the
// reply starts as a read reply of the station asked, so decoding is reached often), byte 1 is the
// station the request went to, the rest is the reply.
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
    std::vector<Field> fields;
};

// Where each pending code's values lie in its reply (station, function, byte count, then words).
const std::vector<Decoding>& Decodings() {
    using K = Kind;
    static const std::vector<Decoding> table = {
        {2, {{"CH1", K::Temperature, 3}}},
        {3, {{"CH2", K::Temperature, 3}}},
        {4, {{"CH3", K::Temperature, 3}}},
        {5, {{"CH4", K::Temperature, 3}}},
        {6,
         {{"CH1", K::Temperature, 3},
          {"CH2", K::Temperature, 5},
          {"CH3", K::Temperature, 7},
          {"CH4", K::Temperature, 9}}},
        {8, {{"random_ID", K::Unsigned, 3}}},
        {9, {{"fhGPRSaddr", K::Unsigned, 3}}},
        {10, {{"bt", K::Index, 3, 12}}},
        {11, {{"IN_Type1", K::Type, 3}}},
        {12, {{"IN_Type2", K::Type, 3}}},
        {13, {{"IN_Type3", K::Type, 3}}},
        {14, {{"IN_Type4", K::Type, 3}}},
        {15,
         {{"IN_Type1", K::Type, 3},
          {"IN_Type2", K::Type, 5},
          {"IN_Type3", K::Type, 7},
          {"IN_Type4", K::Type, 9}}},
        {18, {{"device_Temp", K::Tenths, 3}}},
        {31, {{"just1", K::Tenths, 3}}},
        {32, {{"just2", K::Tenths, 3}}},
        {33, {{"just3", K::Tenths, 3}}},
        {34, {{"just4", K::Tenths, 3}}},
        {35,
         {{"just1", K::Tenths, 3},
          {"just2", K::Tenths, 5},
          {"just3", K::Tenths, 7},
          {"just4", K::Tenths, 9}}},
        {50, {{"usart_stop", K::Index, 3, 3}}},
        {51, {{"usart_PS", K::Index, 3, 3}}},
    };
    return table;
}

// Every code a read button sets, the write/restart code, the auto-search code and a few unused ones.
constexpr std::array<int, 28> Codes = {2,  3,  4,  5,  6,  8,  9,  10, 11, 12, 13, 14, 15, 18,
                                       31, 32, 33, 34, 35, 50, 51, 0,  -1, 1,  7,  16, 99, 52};

// Sensor codes in list order.
constexpr std::array<std::uint8_t, 10> TypeCodes = {0x00, 0x01, 0x10, 0x11, 0x12,
                                                    0x13, 0x14, 0x15, 0x16, 0x17};

// Tenths as the window shows them: 253 -> "25.3", 250 -> "25", -5 -> "-0.5".
std::string TenthsText(int v) {
    const int a = v < 0 ? -v : v;
    std::string t = (v < 0 ? "-" : "") + std::to_string(a / 10);
    if (a % 10) t += "." + std::to_string(a % 10);
    return t;
}

std::optional<tk86::FieldUpdate> Decode(const Field& f, const Bytes& r) {
    if (f.at + 1 >= r.size() - 2) return std::nullopt; // not wholly before the trailer
    const std::uint8_t high = r[f.at], low = r[f.at + 1];
    const int word = high << 8 | low;
    const int signedWord = word >= 0x8000 ? word - 0x10000 : word;
    tk86::FieldUpdate u;
    u.control = std::string(f.control);
    switch (f.kind) {
    case Kind::Temperature:
        u.text = signedWord == -2048 ? "错误" : TenthsText(signedWord);
        return u;
    case Kind::Tenths:
        u.text = TenthsText(signedWord);
        return u;
    case Kind::Unsigned:
        u.text = std::to_string(word);
        return u;
    case Kind::Index:
        if (low >= f.listSize) return std::nullopt;
        u.kind = tk86::UpdateKind::SelectIndex;
        u.index = low;
        return u;
    case Kind::Type:
        for (std::size_t i = 0; i < TypeCodes.size(); ++i) {
            if (TypeCodes[i] != low) continue;
            u.kind = tk86::UpdateKind::SelectIndex;
            u.index = static_cast<int>(i);
            return u;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const int pending = Codes[(data[0] & 0x3F) % Codes.size()];
    const std::uint8_t station = data[1];
    Bytes reply(data + 2, data + size);
    if (data[0] & 0x40) {
        reply.insert(reply.begin(), {station, 0x03});
    }
    if (data[0] & 0x80) {
        const std::uint16_t crc = Crc(reply, reply.size());
        reply.push_back(static_cast<std::uint8_t>(crc & 0xFF));
        reply.push_back(static_cast<std::uint8_t>(crc >> 8));
    }

    const tk86::ReplyOutcome out = tk86::DecodeReply(pending, reply, station);
    const bool logged = pending != -1 && TrailerGood(reply);
    Check(out.log == logged);
    std::vector<tk86::FieldUpdate> expected;
    if (logged && reply[1] == 0x03 && (station == 0 || reply[0] == station)) {
        for (const Decoding& d : Decodings()) {
            if (d.pending != pending) continue;
            for (const Field& f : d.fields)
                if (auto u = Decode(f, reply)) expected.push_back(*u);
        }
    }
    Check(out.updates == expected);
    return 0;
}
