// SPDX-License-Identifier: GPL-3.0-or-later
#include "profile/writes.h"

#include "codec/crc16.h"
#include "device/registers.h"

namespace tk86::profile {
namespace {

void PutWord(ByteArray& b, std::uint16_t v) {
    b.push_back(static_cast<std::uint8_t>(v >> 8));
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
}

ByteArray WithTrailer(ByteArray b) {
    std::uint8_t lo = 0, hi = 0;
    GetCRC(b, static_cast<int>(b.size()), lo, hi);
    b.push_back(lo);
    b.push_back(hi);
    return b;
}

} // namespace

std::vector<Write> PlanWrites(const Settings& s) {
    std::vector<Write> out;
    Write types{Reg::SensorType, {}, "types"};
    Write offsets{Reg::Offset, {}, "offsets"};
    for (int ch = 0; ch < Reg::Channels; ++ch) {
        types.values.push_back(s.types[static_cast<std::size_t>(ch)]);
        offsets.values.push_back(static_cast<std::uint16_t>(s.offsets[static_cast<std::size_t>(ch)]));
    }
    out.push_back(types);
    out.push_back(offsets);
    out.push_back({Reg::BaudIndex, {static_cast<std::uint16_t>(s.baudIndex)}, "baud"});
    out.push_back({Reg::StopBitsIndex, {static_cast<std::uint16_t>(s.stopIndex)}, "stop"});
    out.push_back({Reg::ParityIndex, {static_cast<std::uint16_t>(s.parityIndex)}, "parity"});
    if (s.address) out.push_back({Reg::StationAddress, {static_cast<std::uint16_t>(*s.address)}, "address"});
    return out;
}

ByteArray RequestFrame(std::uint8_t station, const Write& w) {
    ByteArray b{station};
    if (w.values.size() == 1) {
        b.push_back(Func::WriteSingle);
        PutWord(b, w.reg);
        PutWord(b, w.values.front());
    } else {
        b.push_back(Func::WriteMultiple);
        PutWord(b, w.reg);
        PutWord(b, static_cast<std::uint16_t>(w.values.size()));
        b.push_back(static_cast<std::uint8_t>(2 * w.values.size()));
        for (std::uint16_t v : w.values)
            PutWord(b, v);
    }
    return WithTrailer(std::move(b));
}

ByteArray ReadFrame(std::uint8_t station, std::uint16_t reg, std::uint16_t count) {
    ByteArray b{station, Func::ReadHolding};
    PutWord(b, reg);
    PutWord(b, count);
    return WithTrailer(std::move(b));
}

} // namespace tk86::profile
