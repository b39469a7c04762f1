// SPDX-License-Identifier: GPL-3.0-or-later
#include "codec/hexframe.h"

#include "codec/crc16.h"

namespace tk86 {

namespace {

// Turns bytes into hex text and back. Parsing trims the text, cuts it at the delimiter and builds
// each byte digit by digit through this function; CompleteFrame then adds the trailer from GetCRC.
// One bad piece rejects the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

std::optional<std::uint8_t> parsePiece(std::string_view piece) {
    if (piece.empty()) return std::nullopt;
    unsigned value = 0;
    for (char c : piece) {
        const int d = hexDigit(c);
        if (d < 0) return std::nullopt;
        value = value * 16U + static_cast<unsigned>(d);
        // Tested after each digit, so a long piece cannot overflow: value never passes 255 * 16 +
        // 15 = 4095. "1FF" goes 1, 31, 511 and is refused.
        if (value > 255U) // leading zeros are fine, a value past a byte is not
            return std::nullopt;
    }
    return static_cast<std::uint8_t>(value);
}

} // namespace

std::string GetHEXString(const ByteArray& bData) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(bData.size() * 3);
    for (std::size_t i = 0; i < bData.size(); ++i) {
        if (i != 0) out.push_back(' ');
        out.push_back(digits[bData[i] >> 4]);
        out.push_back(digits[bData[i] & 0x0F]);
    }
    return out;
}

std::optional<ByteArray> GetByteArrForHexString(std::string_view inHexString, std::string_view Delimiter) {
    if (Delimiter.empty()) return std::nullopt;
    const auto first = inHexString.find_first_not_of(' ');
    if (first == std::string_view::npos) return std::nullopt; // nothing but spaces: a single empty piece
    const auto last = inHexString.find_last_not_of(' ');
    std::string_view rest = inHexString.substr(first, last - first + 1);

    ByteArray out;
    for (;;) {
        const auto at = rest.find(Delimiter);
        // Without a further delimiter, at is npos and the piece is all that remains. Two
        // delimiters in a row give an empty piece, which fails.
        const auto byte = parsePiece(rest.substr(0, at));
        if (!byte) return std::nullopt;
        out.push_back(*byte);
        if (at == std::string_view::npos) return out;
        rest.remove_prefix(at + Delimiter.size());
    }
}

std::optional<ByteArray> CompleteFrame(std::string_view requestText) {
    auto bytes = GetByteArrForHexString(requestText, " ");
    if (!bytes) return std::nullopt;
    const int n = static_cast<int>(bytes->size());
    // Grown before the two references are taken, since resizing may move the elements. GetCRC
    // reads only the first n bytes, so the new ones do not enter the sum: 6 request bytes become
    // 8.
    bytes->resize(bytes->size() + 2);
    GetCRC(*bytes, n, (*bytes)[static_cast<std::size_t>(n)], (*bytes)[static_cast<std::size_t>(n) + 1]);
    return bytes;
}

} // namespace tk86
