// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/windowreads.h"

#include "app/window/frmMain.h"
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
    return Pending::None;
}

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
    connect(&window_, &frmMain::ReplyHandled, this,
            [this](Pending, const ReplyOutcome& outcome) { emit Outcome(Typed(outcome)); });
    connect(&window_, &frmMain::PortClosed, this, &WindowReads::PortClosed);
}

bool WindowReads::Request(logger::LogRead what, int station) {
    const CommandRow* row = FindRead(PendingOf(what));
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
    default:
        typed.status = Status::Missed;
        break;
    }
    for (const FieldUpdate& update : outcome.updates) {
        if (update.reg >= Reg::ChannelTemp && update.reg < Reg::ChannelTemp + Reg::Channels)
            typed.channels[update.reg - Reg::ChannelTemp] = ValueOf(update);
        else if (update.reg == Reg::InternalTemp)
            typed.internal = ValueOf(update);
    }
    return typed;
}

} // namespace tk86
