// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reply decoding: from the request sent, the reply awaited and the bytes received to what the reply
// came to and the field updates that the window applies. Pure C++, no Qt.
#include "codec/bytearray.h"
#include "device/commands.h"
#include "device/exceptions.h"
#include "device/texts.h"

#include <cstdint>
#include <string>
#include <vector>

namespace tk86 {

// What a value read from the module is. The decoding hands over numbers; each front end formats
// them for its fields.
enum class ValueKind {
    Tenths,       // signed tenths of a degree
    ChannelFault, // a channel register reporting a sensor fault (its value is ChannelErrorValue)
    Unsigned,     // 0..65535
    Index,        // a position in the field's list (bt's goes through its guard)
    SensorCode,   // the module's sensor type code; one that names a sensor
};

// One register's value, with the field it belongs to and the register it was read from.
struct FieldUpdate {
    std::string control;
    std::uint16_t reg = 0;
    ValueKind kind = ValueKind::Tenths;
    int value = 0;
    bool operator==(const FieldUpdate&) const = default;
};

// What a reply came to. Only Answered shows values; every status but BadCrc and Ignored is logged.
enum class ReplyStatus {
    Answered,       // the reply the request asked for
    BadCrc,         // not a frame with a correct trailer: dropped
    WrongLength,    // a frame, but not of the request's function, byte count or length
    ForeignStation, // a frame from another station than the request's
    Exception,      // the module refused the request (function | 0x80), with its code
    Unrequested,    // a frame while no request awaits a reply
    Ignored,        // the auto-search drives the port
    // What the window sets for a request that got no reply at all.
    NoReply,    // nothing came back in time
    SendFailed, // the request did not reach the line
};

struct ReplyOutcome {
    ReplyStatus status = ReplyStatus::BadCrc;
    // The frame is logged ("接收: "), after the updates.
    bool log = false;
    // The bytes taken as the frame: all of them, or the last ones when the reply to the request ends a
    // run of bytes that came before it (a late reply to an earlier request, the tail of one).
    ByteArray frame;
    // Those earlier bytes: no request awaits them any more, so they are dropped, and logged as dropped.
    ByteArray stale;
    std::uint8_t exceptionCode = 0; // Exception
    std::uint8_t station = 0;       // the station that replied (first byte of the frame)
    std::vector<FieldUpdate> updates;
    // Values the field's list lacks (a code that names no sensor, a position beyond the list): not
    // shown, the field stays as it is, but the outcome names them.
    std::vector<FieldUpdate> unlisted;
};

// Decodes a reply to `request` (the frame sent, trailer included; empty when none awaits a reply). A
// read reply gives values only when it comes from the request's station (any for a broadcast), has
// the request's function, a byte count of twice the registers asked for and exactly that length. A
// value the control cannot take (an unknown sensor code, a list position the list lacks) gives no
// update, and its control stays as it is; it is handed over as unlisted. Bytes while no request
// awaits a reply are Unrequested, whatever their trailer; they are logged when they form a frame.
ReplyOutcome DecodeReply(Pending pending, const ByteArray& request, const ByteArray& reply);

// The length of the reply that answers `request` (a read: its registers; a write: the echo).
std::size_t AnswerSize(const ByteArray& request);

// What a channel shows when the module reports a sensor fault on it; a source text of the catalogue.
inline constexpr const char* ChannelErrorText = TK86_TRANSLATE_NOOP("Device", "错误");

} // namespace tk86
