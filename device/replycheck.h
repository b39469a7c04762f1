// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the bytes that came back after a request came to, told apart finely: no reply, a reply cut
// short, a CRC error, another function, another station, a wrong length (a frame with bytes after
// it included), an exception with its code. Pure C++: tk86-cli's receiver uses it to know when a
// reply is whole and what it was.
#include "codec/bytearray.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace tk86 {

enum class ReplyKind {
    Answered,       // the reply the request asked for
    NoReply,        // nothing came back
    Incomplete,     // the start of the reply asked for, and no more
    BadCrc,         // bytes that are no frame with a correct trailer
    WrongFunction,  // a frame of the station asked, of another function
    ForeignStation, // a frame from another station
    WrongLength,    // a frame of the function asked, but not of its length (or bytes after it)
    Exception,      // the module refused the request, with its code
};

struct ReplyCheck {
    ReplyKind kind = ReplyKind::NoReply;
    std::size_t received = 0;  // bytes that came back
    std::size_t expected = 0;  // the length of the reply asked for
    std::uint8_t station = 0;  // the frame's station (ForeignStation)
    std::uint8_t function = 0; // the frame's function (WrongFunction)
    std::uint8_t code = 0;     // Exception
    int byteCount = -1;        // WrongLength of a read's reply of the right size: its byte count
    ByteArray frame;           // Answered, Exception: the frame itself
};

// The length of the whole reply, once its first bytes tell which it is (the answer or an exception);
// nothing while they do not, or when they belong to no reply to `request`.
std::optional<std::size_t> ReplySizeSoFar(const ByteArray& request, const ByteArray& soFar);

// `request` with its trailer; `received` everything that came back until the line went quiet. Bytes
// before a whole answer (noise, the tail of something earlier) are passed over; bytes after one make
// it a wrong length.
ReplyCheck CheckReply(const ByteArray& request, const ByteArray& received);

} // namespace tk86
