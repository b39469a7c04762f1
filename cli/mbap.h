// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modbus TCP's framing for a master that reads RTU frames: a request's RTU frame goes out as an ADU
// (the MBAP header, a transaction id of its own, the unit id as the station, no trailer), and the
// reply to the latest request comes back as the RTU frame it stands for (unit id, PDU and a trailer
// made for it), its bytes given as they arrive so that a reply cut short reads as one. A reply to an
// earlier request answers nothing asked now: it is dropped and its station kept for the asking.
// Pure: no sockets.
#include "codec/bytearray.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tk86::cli {

class MbapFramer {
public:
    static constexpr std::size_t HeaderBytes = 7;

    // The ADU of an RTU request frame (with its trailer), under the next transaction id.
    ByteArray Request(const ByteArray& rtuFrame);
    // Bytes as they came from the connection.
    void Feed(const std::uint8_t* data, std::size_t size);
    // The RTU bytes of the reply so far, taken.
    ByteArray TakeRtu();
    std::vector<int> TakeStale();

private:
    void Parse();

    std::uint16_t transaction_ = 0;
    ByteArray in_;  // bytes of an ADU not yet whole
    ByteArray out_; // RTU bytes not yet taken
    // Of the reply being read: whether its unit id was given, and how many of its PDU bytes.
    bool started_ = false;
    std::size_t given_ = 0;
    std::vector<int> stale_;
};

} // namespace tk86::cli
