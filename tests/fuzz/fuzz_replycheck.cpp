// SPDX-License-Identifier: GPL-3.0-or-later
// tk86-cli's reading of what came back after a request: any bytes, after a read or a write of any
// station. The first byte picks the request; the outcome must agree with what it says it found.
#include "device/replycheck.h"
#include "profile/writes.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::uint8_t station = data[0] == 0 ? 1 : data[0];
    const tk86::ByteArray received(data + 1, data + size);
    const tk86::ByteArray requests[] = {
        tk86::profile::ReadFrame(station, 0x28, 4), tk86::profile::ReadFrame(station, 0x21, 1),
        tk86::profile::RequestFrame(station, {0x1F4, {5}, "offset1"}),
        tk86::profile::RequestFrame(station, {0xDC, {0, 1, 16, 17}, "types"})};
    for (const tk86::ByteArray& request : requests) {
        const tk86::ReplyCheck c = tk86::CheckReply(request, received);
        if (c.received != received.size()) std::abort();
        if ((c.kind == tk86::ReplyKind::NoReply) != received.empty()) std::abort();
        // A reply taken is a whole frame of the request's station and of its length.
        if (c.kind == tk86::ReplyKind::Answered &&
            (c.frame.size() != c.expected || c.frame[0] != station || c.frame[1] != request[1]))
            std::abort();
        if (c.kind == tk86::ReplyKind::Exception && (c.frame.size() != 5 || c.frame[2] != c.code))
            std::abort();
        if (const auto whole = tk86::ReplySizeSoFar(request, received); whole && *whole < 5) std::abort();
    }
    return 0;
}
