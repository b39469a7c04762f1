// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/mbap.h"

#include "codec/crc16.h"

#include <algorithm>

namespace tk86::cli {
namespace {

std::uint16_t Word(const ByteArray& b, std::size_t at) {
    return static_cast<std::uint16_t>(b[at] << 8 | b[at + 1]);
}

// The length field counts the unit id and the PDU; a PDU is 1 to 253 bytes.
constexpr std::uint16_t MinLength = 2;
constexpr std::uint16_t MaxLength = 254;

} // namespace

ByteArray MbapFramer::Request(const ByteArray& rtuFrame) {
    ++transaction_;
    // What is left of the last reply answers nothing from now on; its ADU, kept whole, is told apart
    // by its transaction id when the rest of it comes.
    out_.clear();
    started_ = false;
    given_ = 0;
    const std::size_t pdu = rtuFrame.size() >= 3 ? rtuFrame.size() - 3 : 0;
    const auto length = static_cast<std::uint16_t>(pdu + 1);
    ByteArray adu;
    adu.reserve(HeaderBytes + pdu);
    for (const std::uint16_t word : {transaction_, std::uint16_t{0}, length}) {
        adu.push_back(static_cast<std::uint8_t>(word >> 8));
        adu.push_back(static_cast<std::uint8_t>(word & 0xFF));
    }
    adu.push_back(rtuFrame.empty() ? std::uint8_t{0} : rtuFrame[0]);
    for (std::size_t i = 1; i <= pdu; ++i)
        adu.push_back(rtuFrame[i]);
    return adu;
}

void MbapFramer::Feed(const std::uint8_t* data, std::size_t size) {
    in_.insert(in_.end(), data, data + size);
    Parse();
}

void MbapFramer::Parse() {
    while (in_.size() >= HeaderBytes) {
        const std::uint16_t length = Word(in_, 4);
        if (Word(in_, 2) != 0 || length < MinLength || length > MaxLength) {
            // No MBAP header: the stream cannot be framed any further. Its bytes are given as they
            // are, which no reply's checks take.
            out_.insert(out_.end(), in_.begin(), in_.end());
            in_.clear();
            started_ = false;
            given_ = 0;
            return;
        }
        const bool current = Word(in_, 0) == transaction_;
        const std::size_t whole = HeaderBytes - 1 + length;
        const std::size_t have = std::min(in_.size(), whole) - HeaderBytes;
        if (current) {
            // The unit id stands where an RTU frame has its station, then the PDU as it comes.
            if (!started_) out_.push_back(in_[6]);
            started_ = true;
            out_.insert(out_.end(), in_.begin() + static_cast<std::ptrdiff_t>(HeaderBytes + given_),
                        in_.begin() + static_cast<std::ptrdiff_t>(HeaderBytes + have));
            given_ = have;
        }
        if (in_.size() < whole) return;
        if (current) {
            ByteArray frame(in_.begin() + 6, in_.begin() + static_cast<std::ptrdiff_t>(whole));
            std::uint8_t lo = 0, hi = 0;
            GetCRC(frame, static_cast<int>(frame.size()), lo, hi);
            out_.push_back(lo);
            out_.push_back(hi);
        } else {
            stale_.push_back(in_[6]);
        }
        in_.erase(in_.begin(), in_.begin() + static_cast<std::ptrdiff_t>(whole));
        started_ = false;
        given_ = 0;
    }
}

ByteArray MbapFramer::TakeRtu() {
    ByteArray out;
    out.swap(out_);
    return out;
}

std::vector<int> MbapFramer::TakeStale() {
    std::vector<int> out;
    out.swap(stale_);
    return out;
}

} // namespace tk86::cli
