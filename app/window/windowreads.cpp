// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/windowreads.h"

#include "app/window/frmMain.h"
#include "app/window/statustext.h"
#include "codec/hexframe.h"
#include "device/registers.h"
#include "device/replies.h"

namespace tk86 {

namespace {

// The command row whose reply a read awaits.
Pending PendingOf(logger::LogRead what) {
    switch (what) {
    case logger::LogRead::Temperatures:
        return Pending::AllTemps;
    case logger::LogRead::InternalTemperature:
        return Pending::InternalTemp;
    }
    // Reached only by a value outside the cases above.
    return Pending::None;
}

// Each profile read as the read row whose reply it awaits, and the registers it asks for.
struct ProfileReadRow {
    ProfileRead what;
    Pending pending;
    std::uint16_t reg;
    std::uint16_t count;
};
// A ProfileRead without a row here is never sent: Request finds no match and returns false. The
// counts must agree with what ProfileRun expects, Reg::Channels words for types and offsets and
// one for the others.
constexpr ProfileReadRow ProfileReads[] = {
    {ProfileRead::Types, Pending::AllTypes, Reg::SensorType, Reg::Channels},
    {ProfileRead::Offsets, Pending::AllOffsets, Reg::Offset, Reg::Channels},
    {ProfileRead::Baud, Pending::BaudIndex, Reg::BaudIndex, 1},
    {ProfileRead::Stop, Pending::StopBitsIndex, Reg::StopBitsIndex, 1},
    {ProfileRead::Parity, Pending::ParityIndex, Reg::ParityIndex, 1},
    {ProfileRead::Address, Pending::StationAddress, Reg::StationAddress, 1},
};

// A frame as the request text SendCommand completes: the hex bytes without the trailer.
QString RequestText(const ByteArray& frame) {
    // Drops the last two bytes, so the frame must hold at least two.
    return QString::fromStdString(GetHEXString(ByteArray(frame.begin(), frame.end() - 2)));
}

// Other kinds of value leave the LogValue in its default state.
logger::LogValue ValueOf(const FieldUpdate& update) {
    logger::LogValue v;
    if (update.kind == ValueKind::ChannelFault) {
        v.state = logger::LogValue::State::Fault;
    } else if (update.kind == ValueKind::Tenths) {
        v.state = logger::LogValue::State::Value;
        v.tenths = update.value;
    }
    return v;
}

} // namespace

WindowReads::WindowReads(frmMain& window, QObject* parent) : QObject(parent), window_(window) {
    // Every handled reply is told twice, once in the logger's terms and once in the profile's,
    // whoever made the request. The receivers must sort out which outcomes are theirs, as
    // ProfileRun does with its flags.
    connect(&window_, &frmMain::ReplyHandled, this, [this](Pending, const ReplyOutcome& outcome) {
        emit Outcome(Typed(outcome));
        emit ProfileReplied(ProfileTyped(outcome));
    });
    connect(&window_, &frmMain::PortClosed, this, &WindowReads::PortClosed);
}

bool WindowReads::Request(logger::LogRead what, int station) {
    const CommandRow* row = FindRead(PendingOf(what));
    // Station 0 means that no station is given, and the window's Press without one is used. A
    // missing row sends nothing and returns false.
    return row && (station == 0 ? window_.Press(*row) : window_.Press(*row, station));
}

bool WindowReads::Busy() const {
    return window_.Busy();
}

bool WindowReads::PortIsOpen() const {
    return window_.PortIsOpen();
}

void WindowReads::HoldPresses(bool hold) {
    window_.HoldPresses(hold);
}

bool WindowReads::Request(std::uint8_t station, ProfileRead what) {
    for (const ProfileReadRow& r : ProfileReads) {
        if (r.what != what) continue;
        const CommandRow* row = FindRead(r.pending);
        // The row goes along with the text, so the window knows which read the reply belongs to.
        return row && window_.SendRequest(RequestText(profile::ReadFrame(station, r.reg, r.count)), row);
    }
    return false;
}

bool WindowReads::Request(std::uint8_t station, const profile::Write& write) {
    return window_.SendRequest(RequestText(profile::RequestFrame(station, write)));
}

bool WindowReads::AwaitingReply() const {
    return window_.AwaitingReply();
}

ProfileOutcome WindowReads::ProfileTyped(const ReplyOutcome& outcome) {
    ProfileOutcome typed;
    // Set before the switch, so the early returns carry the text too.
    typed.text = OutcomeText(outcome);
    switch (outcome.status) {
    case ReplyStatus::Answered:
        typed.status = ProfileOutcome::Status::Answered;
        break;
    case ReplyStatus::SendFailed:
        typed.status = ProfileOutcome::Status::SendFailed;
        // Returns without words; only an answered request goes on to the frame below.
        return typed;
    case ReplyStatus::Unrequested:
    case ReplyStatus::Ignored:
        typed.status = ProfileOutcome::Status::NoRequest;
        return typed;
    default:
        // Takes in a missing reply, a bad CRC, a wrong length, a foreign station and an exception;
        // the text tells them apart.
        typed.status = ProfileOutcome::Status::Failed;
        return typed;
    }
    // An answered read: its byte count and length are checked, the words follow the count.
    const ByteArray& f = outcome.frame;
    // The size check keeps size() - 2 from wrapping, and a write's reply leaves words empty. Four
    // registers make 3 + 8 + 2 = 13 bytes: at runs 3, 5, 7, 9 and stops at 11, where the CRC
    // begins. Each word has its high byte first, so 01 2C gives 300.
    if (f.size() >= 5 && f[1] == Func::ReadHolding)
        for (std::size_t at = 3; at + 1 < f.size() - 2; at += 2)
            typed.words.push_back(static_cast<std::uint16_t>(f[at] << 8 | f[at + 1]));
    return typed;
}

logger::ReadOutcome WindowReads::Typed(const ReplyOutcome& outcome) {
    using Status = logger::ReadOutcome::Status;
    logger::ReadOutcome typed;
    switch (outcome.status) {
    case ReplyStatus::Answered:
        typed.status = Status::Values;
        break;
    case ReplyStatus::SendFailed:
        typed.status = Status::SendFailed;
        break;
    case ReplyStatus::Unrequested:
    case ReplyStatus::Ignored:
        typed.status = Status::NoRequest;
        break;
    // Whatever is neither answered, unsent nor unrequested counts as a missed reading.
    default:
        typed.status = Status::Missed;
        break;
    }
    for (const FieldUpdate& update : outcome.updates) {
        // The register's distance from the first channel is the index: ChannelTemp + 2 fills
        // channels[2]. The upper bound keeps it inside the channels, and updates of registers
        // other than the temperatures are passed over.
        if (update.reg >= Reg::ChannelTemp && update.reg < Reg::ChannelTemp + Reg::Channels)
            typed.channels[update.reg - Reg::ChannelTemp] = ValueOf(update);
        else if (update.reg == Reg::InternalTemp)
            typed.internal = ValueOf(update);
    }
    return typed;
}

} // namespace tk86
