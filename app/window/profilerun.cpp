// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/profilerun.h"

#include "device/registers.h"
#include "platform/clock.h"
#include "platform/timer.h"

#include <algorithm>

namespace tk86 {

namespace {

// Works through a list of profile requests as a small state machine, driven by a timer and by the
// outcomes fed into it. Start arms the timer, OnStep sends the step at next_, and OnOutcome books
// the reply, advances next_ and arms the timer again. A failed reply or a closed port is parked in
// ending_, and the next tick passes it to Finish, which emits the result. The flags awaiting_,
// waitingForOther_ and pressing_ tell whose outcome has just arrived, so outcomes of requests made
// elsewhere must reach OnOutcome too.
struct ReadStep {
    ProfileRead read;
    const char* field;
};
constexpr ReadStep ReadSteps[] = {
    {ProfileRead::Types, "types"}, {ProfileRead::Offsets, "offsets"}, {ProfileRead::Baud, "baud"},
    {ProfileRead::Stop, "stop"},   {ProfileRead::Parity, "parity"},   {ProfileRead::Address, "address"},
};

// The words a read brings: as many as it asked for.
std::size_t WordsOf(ProfileRead read) {
    return read == ProfileRead::Types || read == ProfileRead::Offsets ? Reg::Channels : 1;
}

} // namespace

std::vector<ProfileRun::Step> ProfileRun::Reads(bool withAddress) {
    std::vector<Step> out;
    // The table's order is the order in which the requests go out.
    for (const ReadStep& r : ReadSteps)
        if (r.read != ProfileRead::Address || withAddress)
            out.push_back({r.read, {}, QString::fromLatin1(r.field)});
    return out;
}

std::vector<ProfileRun::Step> ProfileRun::Apply(const profile::Settings& s) {
    std::vector<Step> out;
    for (const profile::Write& w : profile::PlanWrites(s))
        out.push_back({std::nullopt, w, QString::fromStdString(w.what)});
    // The reads follow the writes, so they bring what the device holds afterwards. Three writes
    // without an address give 3 + 5 = 8 steps.
    for (Step& read : Reads(s.address.has_value()))
        out.push_back(std::move(read));
    return out;
}

ProfileRun::ProfileRun(ProfileTarget& target, std::uint8_t station, std::vector<Step> steps, QObject* parent)
    : QObject(parent), target_(target), station_(station), steps_(std::move(steps)),
      stepTimer_(CreateTimer(this)) {
    stepTimer_->setObjectName(QStringLiteral("profileStepTimer"));
    stepTimer_->SetInterval(1); // an interval of 0 never ticks
    connect(stepTimer_, &Timer::Tick, this, &ProfileRun::OnStep);
}

void ProfileRun::Start() {
    if (running_) return;
    running_ = true;
    // A run object can start again: position and result begin afresh, writesDone included.
    next_ = 0;
    result_ = {};
    stepTimer_->SetEnabled(true);
}

void ProfileRun::Cancel() {
    running_ = false;
    awaiting_ = false;
    waitingForOther_ = false;
    ending_.reset();
    stepTimer_->SetEnabled(false);
}

void ProfileRun::OnStep() {
    // One tick for each arming. Whatever needs another step or an ending enables the timer again.
    stepTimer_->SetEnabled(false);
    if (ending_) {
        // Copied out, because Finish resets ending_ while it still uses the outcome's text.
        const auto [end, outcome] = *ending_;
        Finish(end, outcome);
        return;
    }
    if (!running_ || awaiting_) return;
    // Also the way out for an empty step list, which ends as Done on the first tick.
    if (next_ >= steps_.size()) {
        Finish(End::Done);
        return;
    }
    // A request of the user's made just before: its reply is its own, not this step's.
    if (target_.AwaitingReply()) {
        // The timer stays off here; OnOutcome arms it when the other request's outcome comes, and
        // this same step is tried again.
        waitingForOther_ = true;
        return;
    }
    const Step& step = steps_[next_];
    pressing_ = true;
    sendFailed_.reset();
    const bool sent =
        step.read ? target_.Request(station_, *step.read) : target_.Request(station_, step.write);
    pressing_ = false;
    // Cancel may have run inside Request; then nothing is reported.
    if (!running_) return;
    if (!sent) {
        Finish(End::NotSent, sendFailed_.value_or(QString()));
        return;
    }
    awaiting_ = true;
}

void ProfileRun::OnOutcome(const ProfileOutcome& outcome) {
    using Status = ProfileOutcome::Status;
    // Once an end is parked, later outcomes cannot replace it.
    if (!running_ || ending_) return;
    if (pressing_) {
        if (outcome.status == Status::SendFailed) sendFailed_ = outcome.text;
        return;
    }
    if (outcome.status == Status::NoRequest) return;
    if (!awaiting_) {
        // The user's request has its reply: the step goes out now.
        if (waitingForOther_) {
            waitingForOther_ = false;
            stepTimer_->SetEnabled(true);
        }
        return;
    }
    // Cleared before the checks, so a second outcome for the same request is not booked as the
    // next step's.
    awaiting_ = false;
    const Step& step = steps_[next_];
    if (outcome.status == Status::SendFailed) {
        EndSoon(End::NotSent, outcome.text);
        return;
    }
    // A read whose reply has fewer words than it asked for cannot be one (the decoding checks the
    // count; this keeps the copy safe whatever it checks).
    if (outcome.status != Status::Answered || (step.read && outcome.words.size() < WordsOf(*step.read))) {
        EndSoon(End::Failed, outcome.text);
        return;
    }
    if (step.read)
        Keep(step, outcome.words);
    else
        ++result_.writesDone;
    // Moves on only after success, so after a failure next_ still names the step that failed.
    ++next_;
    stepTimer_->SetEnabled(true);
}

void ProfileRun::OnPortClosed() {
    if (running_ && !ending_) EndSoon(End::PortClosed, QString());
}

void ProfileRun::EndSoon(End end, const QString& outcome) {
    awaiting_ = false;
    ending_ = {end, outcome};
    stepTimer_->SetEnabled(true);
}

void ProfileRun::Keep(const Step& step, const std::vector<std::uint16_t>& words) {
    profile::Registers& r = result_.registers;
    // Needs a read step with enough words; OnOutcome has checked both.
    switch (*step.read) {
    case ProfileRead::Types:
        std::copy_n(words.begin(), Reg::Channels, r.types.begin());
        break;
    case ProfileRead::Offsets:
        std::copy_n(words.begin(), Reg::Channels, r.offsets.begin());
        break;
    case ProfileRead::Baud:
        r.baudIndex = words[0];
        break;
    case ProfileRead::Stop:
        r.stopIndex = words[0];
        break;
    case ProfileRead::Parity:
        r.parityIndex = words[0];
        break;
    case ProfileRead::Address:
        r.address = words[0];
        break;
    }
}

void ProfileRun::Finish(End end, const QString& outcome) {
    running_ = false;
    ending_.reset();
    awaiting_ = false;
    waitingForOther_ = false;
    stepTimer_->SetEnabled(false);
    result_.end = end;
    result_.outcome = outcome;
    // A port closed after the last reply but before the final tick finds next_ at the end, so no
    // step is named as failed.
    if (end != End::Done && next_ < steps_.size()) {
        result_.failedStep = static_cast<int>(next_);
        result_.field = steps_[next_].field;
    }
    emit Finished(result_);
}

} // namespace tk86
