// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/cComm.h"

#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/Global.h"
#include "serial/siolib.h"

#include <algorithm>
#include <cmath>

namespace tk86 {

namespace {

// The milliseconds of one bit at the port's rate; a rate the layer cannot tell counts as 1 ms.
double BitTime(int rate) {
    const double t = rate > 0 ? 1000.0 / rate : 1.0;
    return t < 1.0 ? 1.0 : t;
}

// Nearest whole number, a half going to the even neighbour.
long RoundEven(double v) {
    return std::lrint(v);
}

// Write timeout kept while the line is idle: three bit times, at least 100 ms.
std::uint32_t LineWriteTimeout(int rate) {
    long t = rate > 0 ? RoundEven(1000.0 / rate) : 1;
    if (t < 1) t = 1;
    t *= 3;
    return static_cast<std::uint32_t>(std::max(t, 100L));
}

// Write timeout for one request: 512 bit times, at least 512 ms.
std::uint32_t SendWriteTimeout(int rate) {
    return static_cast<std::uint32_t>(RoundEven(BitTime(rate) * 256 * 2));
}

} // namespace

static_assert(cComm::RecvBufferSize == InputQueueBytes, "the layer keeps as much as one reception holds");

// Buffers, settings and reception state take their construction values from the member initialisers.
cComm::cComm(SerialLib& lib, QObject* parent) : QObject(parent), lib_(lib) {
    Global::InitTables();
}

cComm::cComm(QObject* parent) : cComm(SystemSerialLib(), parent) {}

cComm::~cComm() {
    if (oTimer_) {
        oTimer_->SetEnabled(false);
        disconnect(oTimer_, nullptr, this, nullptr);
    }
    CloseComm();
}

void cComm::InitObject(Timer* oFrmTimer) {
    if (oTimer_) disconnect(oTimer_, nullptr, this, nullptr);
    oTimer_ = oFrmTimer;
    if (!oTimer_) return;
    oTimer_->SetEnabled(false);
    oTimer_->SetInterval(PollInterval);
    connect(oTimer_, &Timer::Tick, this, &cComm::Poll);
}

std::int32_t cComm::GetComPortList(std::vector<std::int32_t>& outComPortList) {
    outComPortList.assign(MaxPorts, 0);
    std::int32_t count = 0;
    for (std::int32_t port = 1; port <= MaxPorts; ++port) {
        if (lib_.sio_open(port) == 0) outComPortList[static_cast<std::size_t>(count++)] = port;
        lib_.sio_close(port);
    }
    return count;
}

std::int32_t cComm::OpenComm(std::int32_t ComPort, std::int32_t Baudrate, std::int32_t StopBit,
                             std::int32_t Parity) {
    if (settings_.PortOpen) return AlreadyOpen;
    settings_.PortNo = ComPort;
    settings_.BaudCode = static_cast<std::int16_t>(Global::BaudToCode(Baudrate));
    if (StopBit == 0)
        settings_.StopBitsCode = Global::OneStopBit;
    else if (StopBit == 1)
        settings_.StopBitsCode = Global::TwoStopBits;
    if (Parity == 0)
        settings_.ParityCode = Global::ParityNone;
    else if (Parity == 1)
        settings_.ParityCode = Global::ParityOdd;
    else if (Parity == 2)
        settings_.ParityCode = Global::ParityEven;
    if (settings_.BaudCode == -1) return BadBaudrate;

    // No poll may run while the port is opened and set up.
    if (oTimer_) oTimer_->SetEnabled(false);
    if (lib_.sio_open(settings_.PortNo) != 0) {
        lib_.sio_close(settings_.PortNo);
        return OpenFailed;
    }
    if (!ConfigureLine()) {
        lib_.sio_close(settings_.PortNo);
        return OpenFailed;
    }
    // Whatever came before this open (at the old line settings, or an answer to a request made before
    // a close) belongs to no request of this port.
    DiscardInput();
    settings_.PortOpen = -1;
    if (oTimer_) oTimer_->SetEnabled(true);
    return Opened;
}

bool cComm::ConfigureLine() {
    const int port = settings_.PortNo;
    const int mode = settings_.ParityCode | settings_.DataBitsCode | settings_.StopBitsCode;
    if (lib_.sio_ioctl(port, settings_.BaudCode, mode) != 0) return false;
    int flow = settings_.HwFlow == 1 ? Global::HardwareFlowBits : 0;
    if (settings_.SwFlow == 1) flow |= Global::SoftwareFlowBits;
    if (lib_.sio_flowctrl(port, flow) != 0) return false;
    if (lib_.sio_DTR(port, settings_.DtrState) != 0) return false;
    if (settings_.HwFlow == 0 && lib_.sio_RTS(port, settings_.RtsState) != 0) return false;
    lib_.sio_SetWriteTimeouts(port, LineWriteTimeout(lib_.sio_getbaud(port)));
    return true;
}

void cComm::CloseComm() {
    lib_.sio_close(settings_.PortNo);
    settings_.PortOpen = 0;
}

bool cComm::SendData(ByteArray& arrData) {
    const int port = settings_.PortNo;
    std::uint32_t saved = 0;
    lib_.sio_GetWriteTimeouts(port, &saved);
    lib_.sio_SetWriteTimeouts(port, SendWriteTimeout(lib_.sio_getbaud(port)));
    const int count = static_cast<int>(arrData.size());
    const int written = lib_.sio_write(port, arrData.data(), count);
    lib_.sio_SetWriteTimeouts(port, saved);
    emit OnSend(arrData); // a listener may release this object: only locals from here on
    return written == count;
}

ByteArray cComm::GetData() {
    const auto n = static_cast<std::size_t>(DataLen_ > 0 ? DataLen_ : 1);
    ByteArray out(RecvBuffer_.begin(), RecvBuffer_.begin() + static_cast<std::ptrdiff_t>(n));
    DataLen_ = 0;
    return out;
}

void cComm::DiscardInput() {
    lib_.sio_flush(settings_.PortNo, FlushInput);
    DataLen_ = 0;
    RecvIdle_ = true;
}

void cComm::Poll() {
    const int n = lib_.sio_read(settings_.PortNo, ReadChunk_.data(), ReadChunkSize);
    if (n > 0) {
        // Bytes beyond a full buffer are dropped; the poll still counts as receiving.
        const int got = std::min(n, ReadChunkSize);
        for (int i = 0; i < got && DataLen_ < RecvBufferSize; ++i)
            RecvBuffer_[static_cast<std::size_t>(DataLen_++)] = ReadChunk_[static_cast<std::size_t>(i)];
        RecvIdle_ = false;
        LastRecvTick_ = GetTickCount();
    }
    if (!RecvIdle_) {
        // Unsigned difference: right across the counter's wrap.
        const std::uint32_t elapsed = GetTickCount() - LastRecvTick_;
        if (elapsed > static_cast<std::uint32_t>(QuietGap_)) {
            RecvIdle_ = true;
            QPointer<cComm> self(this);
            emit OnComm();
            if (!self) return; // a listener released this object
        }
    }
    // A closed port with no reception left to announce has nothing more to poll: stop waking the
    // process 20 times a second for it. OpenComm starts the timer again.
    if (settings_.PortOpen == 0 && RecvIdle_ && oTimer_) oTimer_->SetEnabled(false);
}

} // namespace tk86
