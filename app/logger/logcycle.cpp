// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/logger/logcycle.h"

#include "platform/clock.h"
#include "platform/timer.h"

namespace tk86::logger {

namespace {

// The CSV column of the internal temperature, after the four channels.
constexpr std::size_t InternalColumn = 4;

} // namespace

LogCycle::LogCycle(LogTarget& target, QObject* parent)
    : QObject(parent), target_(target), timer_(tk86::CreateTimer(this)), stepTimer_(tk86::CreateTimer(this)),
      wall_([] { return std::chrono::system_clock::now(); }) {
    timer_->setObjectName(QStringLiteral("logTimer"));
    connect(timer_, &tk86::Timer::Tick, this, &LogCycle::OnTick);
    stepTimer_->setObjectName(QStringLiteral("logStepTimer"));
    stepTimer_->SetInterval(1); // an interval of 0 never ticks
    connect(stepTimer_, &tk86::Timer::Tick, this, &LogCycle::OnStepTimer);
}

void LogCycle::OnStepTimer() {
    stepTimer_->SetEnabled(false);
    if (!running_ || awaiting_) return;
    if (stage_ == Stage::Internal)
        SendStep(LogRead::InternalTemperature);
    else if (stage_ == Stage::Temps)
        BeginStation();
}

LogCycle::~LogCycle() = default;

void LogCycle::Start(int intervalSeconds, std::vector<int> stations) {
    if (running_) return;
    stats_ = {};
    stations_ = stations.empty() ? std::vector<int>{0} : std::move(stations);
    running_ = true;
    timer_->SetEnabled(false);
    timer_->SetInterval(intervalSeconds * 1000);
    timer_->SetEnabled(true);
    emit StatsChanged();
    OnTick();
}

void LogCycle::Stop(EndReason reason) {
    if (!running_) return;
    running_ = false;
    timer_->SetEnabled(false);
    stepTimer_->SetEnabled(false);
    // The row under way is dropped; the rows before it are written.
    const bool inCycle = stage_ != Stage::Idle;
    stage_ = Stage::Idle;
    awaiting_ = false;
    due_ = false;
    if (inCycle) target_.HoldPresses(false);
    emit Ended(reason);
}

void LogCycle::OnPortClosed() {
    Stop(EndReason::PortClosed);
}

void LogCycle::OnTick() {
    if (!running_) return;
    if (!target_.PortIsOpen()) {
        Stop(EndReason::PortClosed);
        return;
    }
    if (stage_ != Stage::Idle || target_.Busy()) {
        // It waits for the request under way; a cycle still waiting when the next falls due is
        // skipped, so the cycles never overlap and never pile up.
        if (due_) {
            ++stats_.skipped;
            emit StatsChanged();
        }
        due_ = true;
        return;
    }
    due_ = false;
    BeginCycle();
}

void LogCycle::RunDue() {
    if (!running_ || !due_ || stage_ != Stage::Idle || target_.Busy()) return;
    due_ = false;
    BeginCycle();
}

void LogCycle::BeginCycle() {
    next_ = 0;
    target_.HoldPresses(true);
    BeginStation();
}

void LogCycle::BeginStation() {
    row_ = LogRow{wall_(), {}, stations_[next_]};
    stage_ = Stage::Temps;
    SendStep(LogRead::Temperatures);
}

void LogCycle::SendStep(LogRead what) {
    pressing_ = true;
    sendFailed_ = false;
    const bool sent = target_.Request(what, stations_[next_]);
    pressing_ = false;
    if (!running_) return;
    if (!sent) {
        Stop(sendFailed_             ? EndReason::DeviceGone
             : !target_.PortIsOpen() ? EndReason::PortClosed
                                     : EndReason::NotSent);
        return;
    }
    awaiting_ = true;
}

void LogCycle::OnOutcome(const ReadOutcome& outcome) {
    using Status = ReadOutcome::Status;
    if (!running_) return;
    if (pressing_) {
        // A reply settled for the request before, or this request failing on the line.
        if (outcome.status == Status::SendFailed) sendFailed_ = true;
        return;
    }
    // Replies to the user's own presses, between cycles, are not logged.
    if (!awaiting_) {
        RunDue();
        return;
    }
    if (outcome.status == Status::NoRequest) return;
    awaiting_ = false;
    if (outcome.status == Status::SendFailed) {
        Stop(EndReason::DeviceGone);
        return;
    }
    if (outcome.status == Status::Values) {
        if (stage_ == Stage::Temps)
            for (std::size_t i = 0; i < outcome.channels.size(); ++i)
                row_.tenths[i] = outcome.channels[i].Tenths();
        else
            row_.tenths[InternalColumn] = outcome.internal.Tenths();
    } else {
        ++stats_.missed;
    }
    if (stage_ == Stage::Temps) {
        stage_ = Stage::Internal;
        stepTimer_->SetEnabled(true);
    } else {
        FinishCycle();
    }
}

void LogCycle::FinishCycle() {
    emit RowReady(row_);
    if (!running_) return; // the row could not be written
    if (++next_ < stations_.size()) {
        // The next station's first read goes out from the event loop too, as the second read does.
        stage_ = Stage::Temps;
        stepTimer_->SetEnabled(true);
        return;
    }
    stage_ = Stage::Idle;
    // A cycle whose handler stopped (a row could not be written) is not counted.
    ++stats_.cycles;
    // The user's presses go out now, between this cycle and the next.
    target_.HoldPresses(false);
    if (!running_) return;
    emit StatsChanged();
    RunDue();
}

} // namespace tk86::logger
