// SPDX-License-Identifier: GPL-3.0-or-later
#include "detect/cAutoComm.h"

#include "codec/hexframe.h"
#include "codec/intlist.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"

#include <QEvent>

namespace tk86 {

namespace {

// Settings the engine opens every port with: one stop bit, no parity.
constexpr std::int32_t OneStopBit = 0;
constexpr std::int32_t NoParity = 0;
constexpr std::int16_t PortIsOpen = -1;
// Polls of the port object between the last bytes and their announcement, beyond its quiet gap.
constexpr int AnnouncePolls = 3;

// Keeps count of running ticks; when the outermost one returns, a deletion that was put off while it
// ran is requested again. Safe when the engine was destroyed meanwhile.
class TickScope {
public:
    TickScope(cAutoComm* engine, int& depth, bool& deletePending)
        : engine_(engine), depth_(&depth), deletePending_(&deletePending) {
        ++*depth_;
    }
    ~TickScope() {
        if (!engine_) return;
        if (--*depth_ == 0 && *deletePending_) engine_->deleteLater();
    }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;

private:
    QPointer<cAutoComm> engine_;
    int* depth_;
    bool* deletePending_;
};

} // namespace

cAutoComm::cAutoComm(QObject* parent) : QObject(parent) {
    if (auto list = initArr_Long(BaudListText)) BaudList_ = std::move(*list);
}

cAutoComm::~cAutoComm() {
    Detach();
}

void cAutoComm::Detach() {
    if (oComm_) oComm_->disconnect(this);
    if (oTimer_) oTimer_->disconnect(this);
}

void cAutoComm::InitComm(cComm* oFrmComm, Timer* oFrmTimer, const ByteArray& arrSendBuff) {
    if (oFrmComm) oFrmComm->CloseComm();
    if (oFrmTimer) {
        oFrmTimer->SetEnabled(false);
        oFrmTimer->SetInterval(SettleInterval);
    }
    Detach(); // a second InitComm rebinds
    oComm_ = oFrmComm;
    if (oComm_) {
        connect(oComm_, &cComm::OnComm, this, &cAutoComm::OnCommArrived);
        connect(oComm_, &cComm::OnSend, this, &cAutoComm::OnSendDone);
    }
    oTimer_ = oFrmTimer;
    if (oTimer_) connect(oTimer_, &Timer::Tick, this, &cAutoComm::OnTimerTick);
    request_ = arrSendBuff;
    state_ = Idle;
    ComPort_ = 0;
    BaudIndex_ = -1;
    stopped_ = false;
}

void cAutoComm::StartAutoDetect() {
    if (stopped_) return;
    state_ = NextStep;
    ComPort_ = 0;
    BaudIndex_ = -1;
    if (oTimer_) oTimer_->SetEnabled(true);
}

void cAutoComm::StopAutoDetect() {
    stopped_ = true;
    state_ = Idle;
    Detach();
}

std::int32_t cAutoComm::Baudrate() const {
    if (BaudIndex_ < 0 || BaudIndex_ >= static_cast<std::int32_t>(BaudList_.size())) return 0;
    return BaudList_[static_cast<std::size_t>(BaudIndex_)];
}

std::string cAutoComm::GetHEXString(const ByteArray& bData) const {
    return tk86::GetHEXString(bData);
}

int cAutoComm::ReplyWait(std::size_t requestBytes, std::int32_t rate) {
    if (rate <= 0) return MinReplyWait;
    // n * 10 / r * 4.5 * 1000 ms == n * 45000 / r, rounded half to even in exact integers.
    const std::uint64_t num = static_cast<std::uint64_t>(requestBytes) * 45000u;
    const auto den = static_cast<std::uint64_t>(rate);
    std::uint64_t ms = num / den;
    const std::uint64_t twiceRem = 2 * (num % den);
    if (twiceRem > den || (twiceRem == den && ms % 2 == 1)) ++ms;
    return ms < static_cast<std::uint64_t>(MinReplyWait) ? MinReplyWait : static_cast<int>(ms);
}

int cAutoComm::AttemptWait(std::int32_t rate) const {
    const int announceDelay = (oComm_ ? oComm_->QuietGap() : 100) + AnnouncePolls * cComm::PollInterval;
    return ReplyWait(request_.size(), rate) + announceDelay;
}

bool cAutoComm::Gone(const QPointer<cAutoComm>& self) {
    return !self || self->stopped_ || self->deletePending_ || !self->oComm_ || !self->oTimer_;
}

bool cAutoComm::event(QEvent* e) {
    if (e->type() == QEvent::DeferredDelete && tickDepth_ > 0) {
        // Released from inside one of our own yields: finish the tick first.
        deletePending_ = true;
        Detach();
        return true;
    }
    return QObject::event(e);
}

void cAutoComm::Restart(int intervalMs) {
    oTimer_->SetInterval(intervalMs);
    oTimer_->SetEnabled(true);
}

void cAutoComm::OnTimerTick() {
    if (Gone(this)) return;
    TickScope scope(this, tickDepth_, deletePending_);
    oTimer_->SetEnabled(false);
    switch (state_) {
    case NextStep:
        RunNextStep();
        break;
    case AwaitReply:
        RunWaitOver();
        break;
    case DataArrived:
        RunDataArrived();
        break;
    case Idle:
        break;
    }
}

void cAutoComm::RunNextStep() {
    const auto lastIndex = static_cast<std::int32_t>(BaudList_.size()) - 1;
    if (BaudIndex_ >= lastIndex || ComPort_ == 0) {
        BaudIndex_ = -1;
        ++ComPort_;
        if (ComPort_ > LastPort) {
            emit AllOK();
            return; // the owner may have released the engine
        }
    }
    ++BaudIndex_;
    const std::int32_t port = ComPort_;
    const std::int32_t rate = Baudrate();

    QPointer<cAutoComm> self(this);
    emit StartDetect(port, rate);
    if (Gone(self)) return;
    oComm_->CloseComm();
    DoEvents();
    if (Gone(self)) return;
    std::int32_t result = oComm_->OpenComm(port, rate, OneStopBit, NoParity);
    if (result == cComm::AlreadyOpen) {
        // A port was opened from elsewhere during the yield; the scan has the port while it runs.
        oComm_->CloseComm();
        result = oComm_->OpenComm(port, rate, OneStopBit, NoParity);
    }

    if (oComm_->PortOpen() == PortIsOpen) {
        // Whatever is still held, here or in the port, belongs to an earlier attempt or to no probe
        // at all: only what arrives after this probe is credited to it.
        oComm_->DiscardInput();
        oComm_->SendData(request_);
        DoEvents();
        if (Gone(self)) return;
        state_ = AwaitReply;
        Restart(AttemptWait(rate));
        return;
    }

    emit EndDetect(port, rate, false);
    if (Gone(self)) return;
    // A rate without a line code ends only this attempt; a port that cannot be opened ends its scan.
    if (result != cComm::BadBaudrate) BaudIndex_ = lastIndex;
    Restart(StepInterval);
    state_ = NextStep;
}

void cAutoComm::RunWaitOver() {
    if (oComm_->DataLen() > 0) {
        // Bytes came in but are not announced yet: wait for the announcement.
        state_ = DataArrived;
        Restart(SettleInterval);
        return;
    }
    oComm_->CloseComm();
    Restart(StepInterval);
    state_ = NextStep;
    emit EndDetect(ComPort_, Baudrate(), false);
}

void cAutoComm::RunDataArrived() {
    received_ = oComm_->GetData();
    isContinue_ = false;
    oComm_->CloseComm();
    const std::int32_t port = ComPort_;
    const std::int32_t rate = Baudrate();

    QPointer<cAutoComm> self(this);
    emit RecvData(received_, isContinue_);
    if (Gone(self)) return;
    emit EndDetect(port, rate, true);
    if (Gone(self)) return;
    if (!isContinue_) {
        emit AllOK();
        return; // the owner may have released the engine
    }
    Restart(StepInterval);
    state_ = NextStep;
}

void cAutoComm::OnCommArrived() {
    // No attempt under way, or the announced bytes were already dropped: nothing to credit.
    if (stopped_ || !oTimer_ || !oComm_ || state_ == Idle || BaudIndex_ < 0 || ComPort_ > LastPort) return;
    if (oComm_->DataLen() == 0) return;
    oTimer_->SetEnabled(false);
    Restart(SettleInterval);
    state_ = DataArrived;
}

// A probe that went out needs nothing from the engine: it keeps its own copy of the request, and the
// owner logs what is sent. The listener is attached with OnComm's all the same, while bound.
void cAutoComm::OnSendDone(const tk86::ByteArray&) {}

} // namespace tk86
