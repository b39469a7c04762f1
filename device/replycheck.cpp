// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/replycheck.h"

#include "codec/crc16.h"
#include "device/registers.h"

namespace tk86 {
namespace {

// Station, function | 0x80, code, trailer.
constexpr std::size_t ExceptionSize = 5;

// Takes a read's register count from request bytes 4 and 5, high byte first: a count of 1 gives 3
// + 2 + 2 = 7 bytes. The size is tested before any byte is read, so an empty or short request is
// allowed here and gets 8.
std::size_t AnswerLength(const ByteArray& request) {
    if (request.size() >= 6 && request[1] == Func::ReadHolding)
        return 3 + 2 * static_cast<std::size_t>(request[4] << 8 | request[5]) + 2;
    return 8; // a write is answered by its echo
}

// Reads request[0] unchecked, so callers must first rule out an empty request. After a broadcast
// any station may answer.
bool FromStation(const ByteArray& request, std::uint8_t station) {
    return request[0] == BroadcastAddress || station == request[0];
}

// A whole frame with a correct trailer, checked against the request.
std::optional<ReplyCheck> AsFrame(const ByteArray& request, const ByteArray& f) {
    // Four bytes are the least that hold a station, a function and a trailer, so f[0] to f[2] can
    // be read below without further checks.
    if (f.size() < 4 || !CheckCRC(f, static_cast<int>(f.size()))) return std::nullopt;
    ReplyCheck c;
    c.received = f.size();
    c.expected = AnswerLength(request);
    c.station = f[0];
    c.function = f[1];
    // The station is judged before the function, so a frame from elsewhere counts as foreign
    // whatever its function is.
    if (!FromStation(request, f[0])) {
        c.kind = ReplyKind::ForeignStation;
    } else if (f[1] == (request[1] | Func::ExceptionBit)) {
        c.kind = f.size() == ExceptionSize ? ReplyKind::Exception : ReplyKind::WrongLength;
        c.code = f[2];
        c.expected = ExceptionSize;
    } else if (f[1] != request[1]) {
        c.kind = ReplyKind::WrongFunction;
    } else if (f.size() != c.expected) {
        c.kind = ReplyKind::WrongLength;
    } else if (f[1] == Func::ReadHolding && f[2] != c.expected - 5) {
        // A read's byte count: the registers' bytes, the whole less station, function, count, trailer.
        c.kind = ReplyKind::WrongLength;
        // Reached only when the total size is right. For one register expected is 7, so the count
        // must be 2; any other value is kept here for the caller.
        c.byteCount = f[2];
    } else {
        c.kind = ReplyKind::Answered;
    }
    if (c.kind == ReplyKind::Answered || c.kind == ReplyKind::Exception) c.frame = f;
    return c;
}

// CheckReply accepts a slice of the received bytes only through this test, so a slice that passes
// the CRC but has another station or function is passed over.
bool Takes(const std::optional<ReplyCheck>& c) {
    return c && (c->kind == ReplyKind::Answered || c->kind == ReplyKind::Exception);
}

// The caller must keep from + size within b, as there is no check here.
ByteArray Part(const ByteArray& b, std::size_t from, std::size_t size) {
    return ByteArray(b.begin() + static_cast<std::ptrdiff_t>(from),
                     b.begin() + static_cast<std::ptrdiff_t>(from + size));
}

} // namespace

std::optional<std::size_t> ReplySizeSoFar(const ByteArray& request, const ByteArray& soFar) {
    if (request.size() < 2 || soFar.size() < 2 || !FromStation(request, soFar[0])) return std::nullopt;
    if (soFar[1] == request[1]) return AnswerLength(request);
    if (soFar[1] == (request[1] | Func::ExceptionBit)) return ExceptionSize;
    return std::nullopt;
}

ReplyCheck CheckReply(const ByteArray& request, const ByteArray& received) {
    ReplyCheck none;
    none.expected = AnswerLength(request);
    none.received = received.size();
    // The kind stays NoReply. This also guards the reads of request[0] and request[1] in AsFrame.
    if (received.empty() || request.size() < 2) return none;
    if (auto whole = AsFrame(request, received)) return *whole;
    // The sizes tried for a read of one register are 7, then 5.
    for (const std::size_t size : {AnswerLength(request), ExceptionSize}) {
        // Bytes of exactly this size were already tried as a whole frame. Skipping shorter input
        // also keeps the subtraction below from wrapping.
        if (received.size() <= size) continue;
        // The answer, and bytes after it: not the reply asked for.
        if (auto head = AsFrame(request, Part(received, 0, size)); Takes(head)) {
            ReplyCheck c = *head;
            c.kind = ReplyKind::WrongLength;
            c.received = received.size();
            c.frame.clear();
            return c;
        }
        // Bytes before the answer belong to nothing awaited.
        if (auto tail = AsFrame(request, Part(received, received.size() - size, size)); Takes(tail)) {
            // Counts the skipped bytes too: with 9 bytes for a 7-byte answer the frame starts at
            // offset 2, and received is 9 while expected stays 7.
            tail->received = received.size();
            return *tail;
        }
    }
    ReplyCheck c = none;
    c.kind = ReplyKind::BadCrc;
    c.station = received[0];
    // The reply asked for, begun and not finished.
    const auto size = ReplySizeSoFar(request, received);
    // A single byte can only be compared by station, and expected then stays the answer's length.
    // From two bytes on the function must match too; bytes that reach the full size with a wrong
    // trailer stay BadCrc.
    if (received.size() == 1 ? FromStation(request, received[0]) : size && received.size() < *size) {
        c.kind = ReplyKind::Incomplete;
        if (size) c.expected = *size;
    }
    return c;
}

} // namespace tk86
