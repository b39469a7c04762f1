// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hex frame text: bytes as two-digit upper-case hex numbers separated by single spaces ("01 03 00 28").
#include "codec/bytearray.h"

#include <optional>
#include <string>
#include <string_view>

namespace tk86 {

// "01 0A FF" for {1, 10, 255}; the empty text for no bytes.
std::string GetHEXString(const ByteArray& bData);

// Parses hex frame text. Spaces around the whole text are ignored; each piece between delimiters is
// one or more hex digits of either case with a value of at most 255. An empty piece, a non-hex
// character, a value above 255 or an empty delimiter is a format error: std::nullopt.
std::optional<ByteArray> GetByteArrForHexString(std::string_view inHexString, std::string_view Delimiter);

// The bytes on the wire for a request text: its bytes followed by their CRC trailer, low byte first.
std::optional<ByteArray> CompleteFrame(std::string_view requestText);

} // namespace tk86
