// SPDX-License-Identifier: GPL-3.0-or-later
#include "sim/model.h"

#include "device/registers.h"
#include "sim/drift.h"

#include <algorithm>
#include <limits>

namespace tk86::sim {
namespace {

// Answers register reads and writes for one simulated module from a table that gives each address
// a kind and a write permission. Read and WriteMultiple check the whole request first and only
// then fetch or store, so nothing is done by halves. Value and Store look the address up again
// without testing for null and rely on that check. A written station address or line setting waits
// in its stored field until the restart register is written, which copies both to the active
// fields. Temperatures are not stored but computed from the caller's time at each read.
enum class Kind {
    Probe,
    StationAddress,
    BaudIndex,
    InternalTemp,
    RandomId,
    StopIndex,
    ParityIndex,
    Restart,
    ChannelTemp,
    SensorType,
    Offset
};

// A run of count registers from first that share one kind; the distance from first picks the
// channel or the probe word.
struct Span {
    std::uint16_t first;
    int count;
    Kind kind;
    bool writable;
};

// Spans must not overlap, since Find takes the first that fits. The writable flag alone guards the
// read-only kinds: Check's default case would accept any value for them.
constexpr Span Map[] = {
    {Reg::ProbeBlock, Reg::ProbeBlockCount, Kind::Probe, false},
    {Reg::StationAddress, 1, Kind::StationAddress, true},
    {Reg::BaudIndex, 1, Kind::BaudIndex, true},
    {Reg::InternalTemp, 1, Kind::InternalTemp, false},
    {Reg::RandomId, 1, Kind::RandomId, false},
    {Reg::StopBitsIndex, 1, Kind::StopIndex, true},
    {Reg::ParityIndex, 1, Kind::ParityIndex, true},
    {Reg::Restart, 1, Kind::Restart, true},
    {Reg::ChannelTemp, Reg::Channels, Kind::ChannelTemp, false},
    {Reg::SensorType, Reg::Channels, Kind::SensorType, true},
    {Reg::Offset, Reg::Channels, Kind::Offset, true},
};

// Gives null for an address in no span. The end of a span is computed as int, so it cannot wrap at
// 0xFFFF.
const Span* Find(std::uint16_t reg) {
    for (const Span& s : Map)
        if (reg >= s.first && reg < s.first + s.count) return &s;
    return nullptr;
}

// A sensor code names a sensor by its low byte; the high byte is ignored.
std::uint8_t SensorCodeOf(std::uint16_t value) {
    return static_cast<std::uint8_t>(value & 0xFF);
}

} // namespace

// Stored and active settings start equal, so the module answers on its starting address and line
// without a restart.
RegisterModel::RegisterModel(const ModelStart& start)
    : address_(start.address), line_(start.line), activeAddress_(start.address), activeLine_(start.line),
      broken_(start.broken), randomId_(start.randomId), restartCode_(start.restartCode),
      driftShiftMs_(start.driftShiftMs) {
    for (std::size_t i = 0; i < types_.size(); ++i)
        types_[i] = start.sensorCodes[i];
}

// ch counts from 0 and is not checked here. A broken channel gives the fault marker before type,
// drift or offset is looked at.
std::int16_t RegisterModel::ChannelTenths(int ch, std::int64_t nowMs) const {
    const auto i = static_cast<std::size_t>(ch);
    if (broken_[i]) return ChannelErrorValue;
    // Summed as long so that a large offset cannot wrap: 250 tenths plus an offset of 32767 is
    // 33017, which the clamp brings down to 32767.
    const long v = SensorLevelTenths(SensorCodeOf(types_[i])) +
                   ChannelDriftTenths(ch, nowMs + driftShiftMs_) + offsets_[i];
    long clamped = std::clamp<long>(v, std::numeric_limits<std::int16_t>::min(),
                                    std::numeric_limits<std::int16_t>::max());
    // A healthy channel never reports the fault marker, whatever its offset.
    if (clamped == ChannelErrorValue) clamped += 1;
    return static_cast<std::int16_t>(clamped);
}

// Shifted by the same time as the channels, so the whole module sits at one place on its drift.
std::int16_t RegisterModel::InternalTenths(std::int64_t nowMs) const {
    return static_cast<std::int16_t>(InternalLevelTenths + InternalDriftTenths(nowMs + driftShiftMs_));
}

std::uint16_t RegisterModel::Value(std::uint16_t reg, std::int64_t nowMs) const {
    const Span* s = Find(reg);
    const auto k = static_cast<std::size_t>(reg - s->first);
    switch (s->kind) {
    case Kind::Probe:
        return ProbeBlockValues[k];
    case Kind::StationAddress:
        // The stored address, not the active one: a master reads back what it wrote even before
        // the restart applies it.
        return address_;
    case Kind::BaudIndex:
        return static_cast<std::uint16_t>(line_.baudIndex);
    case Kind::InternalTemp:
        // A negative temperature goes out as two's complement: -5 tenths reads as 0xFFFB.
        return static_cast<std::uint16_t>(InternalTenths(nowMs));
    case Kind::RandomId:
        return randomId_;
    case Kind::StopIndex:
        return static_cast<std::uint16_t>(line_.stopIndex);
    case Kind::ParityIndex:
        return static_cast<std::uint16_t>(line_.parityIndex);
    case Kind::Restart:
        return 0;
    case Kind::ChannelTemp:
        return static_cast<std::uint16_t>(ChannelTenths(static_cast<int>(k), nowMs));
    case Kind::SensorType:
        // All 16 bits as written, high byte included, though only the low byte picks the sensor.
        return types_[k];
    case Kind::Offset:
        return static_cast<std::uint16_t>(offsets_[k]);
    }
    return 0;
}

std::uint8_t RegisterModel::Read(std::uint16_t first, int count, std::int64_t nowMs,
                                 std::vector<std::uint16_t>& out) const {
    if (count < 1 || count > MaxReadCount) return Exception::IllegalValue;
    for (int i = 0; i < count; ++i)
        if (first + i > 0xFFFF || !Find(static_cast<std::uint16_t>(first + i)))
            return Exception::IllegalAddress;
    // Cleared only once the request is accepted, so a refused read leaves the caller's vector
    // alone.
    out.clear();
    // One nowMs for the whole request, so all temperatures in a reply belong to the same moment.
    for (int i = 0; i < count; ++i)
        out.push_back(Value(static_cast<std::uint16_t>(first + i), nowMs));
    return Exception::None;
}

std::uint8_t RegisterModel::Check(std::uint16_t reg, std::uint16_t value) const {
    const Span* s = Find(reg);
    if (!s || !s->writable) return Exception::IllegalAddress;
    switch (s->kind) {
    case Kind::StationAddress:
        // The upper bound keeps the value within the eight bits of activeAddress_, so the cast at
        // a restart loses nothing.
        return (value >= 1 && value <= 255) ? Exception::None : Exception::IllegalValue;
    case Kind::BaudIndex:
        return value < BaudIndexNames.size() ? Exception::None : Exception::IllegalValue;
    case Kind::StopIndex:
        return value < StopBitsIndexNames.size() ? Exception::None : Exception::IllegalValue;
    case Kind::ParityIndex:
        return value < ParityIndexNames.size() ? Exception::None : Exception::IllegalValue;
    case Kind::Restart:
        // A wrong code refuses the whole request, so settings written along with it are not stored
        // either.
        return value == restartCode_ ? Exception::None : Exception::IllegalValue;
    case Kind::SensorType:
        return IsSensorCode(SensorCodeOf(value)) ? Exception::None : Exception::IllegalValue;
    default: // offsets take any 16-bit value
        return Exception::None;
    }
}

void RegisterModel::Store(std::uint16_t reg, std::uint16_t value) {
    const Span* s = Find(reg);
    const auto k = static_cast<std::size_t>(reg - s->first);
    switch (s->kind) {
    case Kind::StationAddress:
        address_ = value;
        break;
    case Kind::BaudIndex:
        line_.baudIndex = value;
        break;
    case Kind::StopIndex:
        line_.stopIndex = value;
        break;
    case Kind::ParityIndex:
        line_.parityIndex = value;
        break;
    case Kind::Restart:
        // Only noted here: WriteMultiple restarts after its last register is stored, so settings
        // at higher addresses in the same request are still included.
        restartRequested_ = true;
        break;
    case Kind::SensorType:
        types_[k] = value;
        break;
    case Kind::Offset:
        offsets_[k] = static_cast<std::int16_t>(value);
        break;
    default:
        break;
    }
}

std::uint8_t RegisterModel::WriteSingle(std::uint16_t reg, std::uint16_t value) {
    return WriteMultiple(reg, {value});
}

std::uint8_t RegisterModel::WriteMultiple(std::uint16_t first, const std::vector<std::uint16_t>& values) {
    const int count = static_cast<int>(values.size());
    if (count < 1 || count > MaxWriteCount) return Exception::IllegalValue;
    // Addresses first, then values, so a request is refused the way a Modbus slave refuses it.
    for (int i = 0; i < count; ++i) {
        // Wider than the register address, so a run past 0xFFFF is refused instead of wrapping to
        // register 0.
        const long reg = first + i;
        const Span* s = reg <= 0xFFFF ? Find(static_cast<std::uint16_t>(reg)) : nullptr;
        if (!s || !s->writable) return Exception::IllegalAddress;
    }
    for (int i = 0; i < count; ++i)
        if (std::uint8_t e =
                Check(static_cast<std::uint16_t>(first + i), values[static_cast<std::size_t>(i)]))
            return e;
    for (int i = 0; i < count; ++i)
        Store(static_cast<std::uint16_t>(first + i), values[static_cast<std::size_t>(i)]);
    // Until this point a new address of 5 reads back as 5 while ActiveAddress still gives the old
    // one. The flag is cleared so that the next write does not restart again.
    if (restartRequested_) {
        restartRequested_ = false;
        activeAddress_ = static_cast<std::uint8_t>(address_);
        activeLine_ = line_;
        ++restarts_;
    }
    return Exception::None;
}

} // namespace tk86::sim
