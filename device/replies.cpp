// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/replies.h"

#include "codec/crc16.h"
#include "device/registers.h"

#include <optional>
#include <string_view>

namespace tk86 {

namespace {

// Station, function, byte count, then the registers, then the trailer.
constexpr std::size_t ReadReplyHeader = 3;
constexpr std::size_t TrailerSize = 2;
// Station, function | 0x80, code, trailer.
constexpr std::size_t ExceptionReplySize = 5;
// A write is answered by the station, function, register and value (or count), and the trailer.
constexpr std::size_t WriteEchoSize = 8;

std::size_t RegistersAsked(const ByteArray& request) {
    return request.size() >= 6 ? static_cast<std::size_t>(request[4] << 8 | request[5]) : 0;
}

struct Classified {
    ReplyStatus status = ReplyStatus::BadCrc;
    std::uint8_t code = 0;
};

bool GoodFrame(const ByteArray& frame) {
    return frame.size() >= 2 && CheckCRC(frame, static_cast<int>(frame.size()));
}

Classified Classify(const ByteArray& request, const ByteArray& frame) {
    // Bytes nobody asked for are no request's CRC error either.
    if (request.size() < 2) return {ReplyStatus::Unrequested};
    if (!GoodFrame(frame)) return {};
    const std::uint8_t station = request[0];
    if (station != BroadcastAddress && frame[0] != station) return {ReplyStatus::ForeignStation};
    if (frame[1] == (request[1] | Func::ExceptionBit))
        return frame.size() == ExceptionReplySize ? Classified{ReplyStatus::Exception, frame[2]}
                                                  : Classified{ReplyStatus::WrongLength};
    if (frame[1] != request[1] || frame.size() != AnswerSize(request)) return {ReplyStatus::WrongLength};
    if (frame[1] == Func::ReadHolding && frame[2] != 2 * RegistersAsked(request))
        return {ReplyStatus::WrongLength};
    return {ReplyStatus::Answered};
}

bool Replies(ReplyStatus s) {
    return s == ReplyStatus::Answered || s == ReplyStatus::Exception;
}

FieldUpdate Value(std::string_view control, std::uint16_t reg, ValueKind kind, int value) {
    return {std::string(control), reg, kind, value};
}

// One register (high byte first) into its control.
std::optional<FieldUpdate> Show(const CommandRow& row, std::string_view control, std::uint16_t reg,
                                std::uint8_t high, std::uint8_t low) {
    switch (row.step) {
    case Step::None:
        return std::nullopt;
    case Step::Temperature:
    case Step::Tenths: {
        std::int16_t value = 0;
        byte_to_Integer(value, high, low);
        if (row.step == Step::Temperature && value == ChannelErrorValue)
            return Value(control, reg, ValueKind::ChannelFault, value);
        return Value(control, reg, ValueKind::Tenths, value);
    }
    case Step::Unsigned:
        return Value(control, reg, ValueKind::Unsigned, high * 256 + low);
    case Step::Index:
        // The module keeps the index in the low byte.
        return Value(control, reg, ValueKind::Index, low);
    case Step::SensorType:
        return Value(control, reg, ValueKind::SensorCode, low);
    }
    return std::nullopt;
}

// A value its control can show: a position its list has, a code that names a sensor.
bool Listed(const CommandRow& row, const FieldUpdate& u) {
    if (u.kind == ValueKind::Index) return u.value < row.listSize;
    if (u.kind == ValueKind::SensorCode) return IsSensorCode(static_cast<std::uint16_t>(u.value));
    return true;
}

} // namespace

std::size_t AnswerSize(const ByteArray& request) {
    if (request.size() >= 2 && request[1] == Func::ReadHolding)
        return ReadReplyHeader + 2 * RegistersAsked(request) + TrailerSize;
    return WriteEchoSize;
}

ReplyOutcome DecodeReply(Pending pending, const ByteArray& request, const ByteArray& reply) {
    ReplyOutcome out;
    if (pending == Pending::AutoDetect) {
        out.status = ReplyStatus::Ignored;
        return out;
    }
    out.frame = reply;
    Classified c = Classify(request, reply);
    // The reply asked for may end a run of earlier bytes: a late reply to the request before, or the
    // rest of one, that arrived just before this request went out.
    if (!Replies(c.status) && request.size() >= 2) {
        for (const std::size_t size : {AnswerSize(request), ExceptionReplySize}) {
            if (reply.size() <= size) continue;
            const ByteArray tail(reply.end() - static_cast<std::ptrdiff_t>(size), reply.end());
            const Classified t = Classify(request, tail);
            if (!Replies(t.status)) continue;
            out.stale.assign(reply.begin(), reply.end() - static_cast<std::ptrdiff_t>(size));
            out.frame = tail;
            c = t;
            break;
        }
    }
    out.status = c.status;
    out.exceptionCode = c.code;
    out.log = c.status == ReplyStatus::Unrequested ? GoodFrame(out.frame) : c.status != ReplyStatus::BadCrc;
    if (!out.frame.empty()) out.station = out.frame[0];
    if (c.status != ReplyStatus::Answered || request[1] != Func::ReadHolding) return out;

    const CommandRow* row = FindRead(pending);
    if (!row || request.size() < 6) return out;
    const auto first = static_cast<std::uint16_t>(request[2] << 8 | request[3]);
    for (std::size_t i = 0; i < row->fills.size() && i < RegistersAsked(request); ++i) {
        const std::size_t at = ReadReplyHeader + 2 * i;
        const auto reg = static_cast<std::uint16_t>(first + i);
        if (auto u = Show(*row, row->fills[i], reg, out.frame[at], out.frame[at + 1]))
            (Listed(*row, *u) ? out.updates : out.unlisted).push_back(std::move(*u));
    }
    return out;
}

} // namespace tk86
