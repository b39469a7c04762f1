// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The auto-search engine: walks COM1 to COM16 at each rate of BaudList on a borrowed serial port
// object and a borrowed timer, sends its owner's request and reports each attempt through its
// signals. It owns neither object; the owner keeps both alive while the engine lives.
//
// Safe release: an owner may stop and release the engine from any of its signal handlers, or from
// any handler that runs inside one of the two yields of a step (a window being closed, say). The
// owner calls StopAutoDetect() and then deleteLater(); the engine notices after every yield and
// every signal that it was stopped, returns without touching the port again, and a deferred
// deletion that reaches it while its tick is still running is put off until that tick has returned.
#include "codec/bytearray.h"

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <string>
#include <vector>

namespace tk86 {

class cComm;
class Timer;

class cAutoComm : public QObject {
    Q_OBJECT
public:
    enum State : std::int32_t { Idle = 0, NextStep = 1, AwaitReply = 2, DataArrived = 3 };

    static constexpr const char* BaudListText = "300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200";
    static constexpr std::int32_t FirstPort = 1;
    static constexpr std::int32_t LastPort = 16;
    static constexpr int StepInterval = 10;
    static constexpr int SettleInterval = 300;
    static constexpr int MinReplyWait = 100;

    explicit cAutoComm(QObject* parent = nullptr);
    // Detaches from the lent objects; neither stops the timer nor closes the port.
    ~cAutoComm() override;

    // Closes the port, stops the timer at 300 ms, binds both objects and copies the request.
    void InitComm(cComm* oFrmComm, Timer* oFrmTimer, const ByteArray& arrSendBuff);
    // Starts a scan from COM1 after the timer's current interval.
    void StartAutoDetect();
    // Ends a scan at once, without AllOK, and stops listening to the lent objects. The port and the
    // timer are left as they are; the owner closes the port.
    void StopAutoDetect();

    // The port under test: 0 before the first step, 1..16 during a scan, 17 once past COM16.
    std::int32_t ComPort() const { return ComPort_; }
    // The rate under test, or 0 while no rate is chosen (BaudIndex -1).
    std::int32_t Baudrate() const;
    std::string GetHEXString(const ByteArray& bData) const;

    const std::vector<std::int32_t>& BaudList() const { return BaudList_; }
    std::int32_t BaudIndex() const { return BaudIndex_; }
    State CurrentState() const { return state_; }
    bool Stopped() const { return stopped_; }

    // Four and a half times the request's time on the line at ten bits a byte, rounded half to
    // even, at least MinReplyWait.
    static int ReplyWait(std::size_t requestBytes, std::int32_t rate);
    // How long an attempt waits after its send: the reply wait plus the port object's delay in
    // announcing a reception (its quiet gap and three polls), so that a reply drawn by an attempt
    // is announced within that attempt.
    int AttemptWait(std::int32_t rate) const;

signals:
    // Listeners must connect directly: both arguments are references into the engine.
    void RecvData(tk86::ByteArray& outData, bool& isContinue);
    void StartDetect(int CurCommPort, int CurBaudrate);
    void EndDetect(int CurCommPort, int CurBaudrate, bool isOK);
    void AllOK();

protected:
    bool event(QEvent* e) override;

private:
    void OnTimerTick();
    void OnCommArrived();
    void OnSendDone(const tk86::ByteArray& SendBytes);

    void RunNextStep();
    void RunWaitOver();
    void RunDataArrived();
    void Restart(int intervalMs);
    void Detach();
    // True when the engine was destroyed, stopped or released, or a lent object went away: the tick
    // must return at once and touch nothing more.
    static bool Gone(const QPointer<cAutoComm>& self);

    std::vector<std::int32_t> BaudList_;
    std::int32_t BaudIndex_ = -1;
    std::int32_t ComPort_ = 0;
    State state_ = Idle;
    ByteArray request_;
    ByteArray received_;
    bool isContinue_ = false;
    QPointer<cComm> oComm_;
    QPointer<Timer> oTimer_;

    bool stopped_ = false;
    int tickDepth_ = 0;
    bool deletePending_ = false;
};

} // namespace tk86
