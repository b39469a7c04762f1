#include "device/replies.h"

#include "codec/crc16.h"
#include "device/registers.h"

#include <array>
#include <optional>
#include <string_view>

namespace tk86 {

namespace {

enum class Step {
    None,
    Temperature, // signed tenths, -2048 shown as "错误"
    Tenths,      // signed tenths, no error value
    Unsigned,    // 0..65535 in decimal
    Index,       // low byte of the value as a list position
    SensorType,  // low byte of the value as a sensor code
};

struct StepRow {
    Step step = Step::None;
    int pos = 0; // first byte of the value
    std::string_view control;
    int listSize = 0; // Index steps: the list's number of entries
};

struct DecodeRow {
    int pendingCmd;
    std::array<StepRow, 4> steps;
};

constexpr int BaudEntries = static_cast<int>(BaudIndexNames.size());
constexpr int StopEntries = static_cast<int>(StopBitsIndexNames.size());
constexpr int ParityEntries = static_cast<int>(ParityIndexNames.size());

using S = Step;
constexpr DecodeRow Table[] = {
    {2, {{{S::Temperature, 3, "CH1"}}}},
    {3, {{{S::Temperature, 3, "CH2"}}}},
    {4, {{{S::Temperature, 3, "CH3"}}}},
    {5, {{{S::Temperature, 3, "CH4"}}}},
    {6,
     {{{S::Temperature, 3, "CH1"},
       {S::Temperature, 5, "CH2"},
       {S::Temperature, 7, "CH3"},
       {S::Temperature, 9, "CH4"}}}},
    {8, {{{S::Unsigned, 3, "random_ID"}}}},
    {9, {{{S::Unsigned, 3, "fhGPRSaddr"}}}},
    {10, {{{S::Index, 3, "bt", BaudEntries}}}},
    {11, {{{S::SensorType, 3, "IN_Type1"}}}},
    {12, {{{S::SensorType, 3, "IN_Type2"}}}},
    {13, {{{S::SensorType, 3, "IN_Type3"}}}},
    {14, {{{S::SensorType, 3, "IN_Type4"}}}},
    {15,
     {{{S::SensorType, 3, "IN_Type1"},
       {S::SensorType, 5, "IN_Type2"},
       {S::SensorType, 7, "IN_Type3"},
       {S::SensorType, 9, "IN_Type4"}}}},
    {18, {{{S::Tenths, 3, "device_Temp"}}}},
    {31, {{{S::Tenths, 3, "just1"}}}},
    {32, {{{S::Tenths, 3, "just2"}}}},
    {33, {{{S::Tenths, 3, "just3"}}}},
    {34, {{{S::Tenths, 3, "just4"}}}},
    {35,
     {{{S::Tenths, 3, "just1"}, {S::Tenths, 5, "just2"}, {S::Tenths, 7, "just3"}, {S::Tenths, 9, "just4"}}}},
    {50, {{{S::Index, 3, "usart_stop", StopEntries}}}},
    {51, {{{S::Index, 3, "usart_PS", ParityEntries}}}},
};

const DecodeRow* FindRow(int pendingCmd) {
    for (const DecodeRow& row : Table)
        if (row.pendingCmd == pendingCmd) return &row;
    return nullptr;
}

// The two bytes of a value, high first, when both lie before the trailer.
std::optional<std::array<std::uint8_t, 2>> ValueBytes(const ByteArray& reply, int pos) {
    const int payloadEnd = static_cast<int>(reply.size()) - 2;
    if (pos < 0 || pos + 1 >= payloadEnd) return std::nullopt;
    return std::array<std::uint8_t, 2>{reply[static_cast<std::size_t>(pos)],
                                       reply[static_cast<std::size_t>(pos) + 1]};
}

FieldUpdate Text(std::string_view control, std::string text) {
    return {std::string(control), UpdateKind::SetText, std::move(text), -1};
}

FieldUpdate Select(std::string_view control, int index) {
    return {std::string(control), UpdateKind::SelectIndex, {}, index};
}

std::optional<FieldUpdate> RunStep(const StepRow& s, const ByteArray& reply) {
    const auto bytes = ValueBytes(reply, s.pos);
    if (!bytes) return std::nullopt;
    const std::uint8_t high = (*bytes)[0], low = (*bytes)[1];
    switch (s.step) {
    case Step::None:
        return std::nullopt;
    case Step::Temperature:
    case Step::Tenths: {
        std::int16_t value = 0;
        byte_to_Integer(value, high, low);
        if (s.step == Step::Temperature && value == ChannelErrorValue) return Text(s.control, "错误");
        return Text(s.control, TenthsText(value));
    }
    case Step::Unsigned:
        return Text(s.control, std::to_string(high * 256 + low));
    case Step::Index:
        // The module keeps the index in the low byte; a position the list lacks leaves it as it is.
        if (low >= s.listSize) return std::nullopt;
        return Select(s.control, low);
    case Step::SensorType: {
        const auto pos = SensorListIndex(low);
        if (!pos) return std::nullopt;
        return Select(s.control, *pos);
    }
    }
    return std::nullopt;
}

} // namespace

ReplyOutcome DecodeReply(int pendingCmd, const ByteArray& reply, std::uint8_t requestStation) {
    ReplyOutcome out;
    if (pendingCmd == PendingAutoDetect) return out;
    if (reply.size() < 2 || !CheckCRC(reply, static_cast<int>(reply.size()))) return out;
    out.log = true;

    // Exceptions (function | 0x80) and the echoes of writes are logged, never shown as values.
    if (reply[1] != Func::ReadHolding) return out;
    if (requestStation != BroadcastAddress && reply[0] != requestStation) return out;
    const DecodeRow* row = FindRow(pendingCmd);
    if (!row) return out;
    for (const StepRow& s : row->steps) {
        if (s.step == Step::None) break;
        if (auto u = RunStep(s, reply)) out.updates.push_back(std::move(*u));
    }
    return out;
}

} // namespace tk86
