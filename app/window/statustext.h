// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar's words: the port and its line, the frame counters, and what the last request came
// to. Pure text, no widgets.
#include "device/replies.h"

#include <QString>
#include <cstddef>

namespace tk86 {

// The port as the status bar tells it: closed, or open at its line settings.
struct PortLine {
    bool open = false;
    int port = 0;
    QString path;
    int rate = 0;
    int stopIndex = 0;   // the port panel's StopBit position: 1 or 2 stop bits
    int parityIndex = 0; // the port panel's Parity position: None, Odd, Even
};

// "COM1 (/dev/ttyUSB0) 9600 8-N-1 已打开", or "未打开".
QString PortStatusText(const PortLine& line);

// "发送 N  接收 M  错误 K", and "  未请求 J" once bytes came that no request awaited.
QString CountersText(int sent, int received, int errors, int unrequested = 0);

// What a request came to, in words; empty when the outcome says nothing of the request (a frame no
// request awaits, the auto-search's traffic). An answer with a value its field's list lacks names
// that value's code ("未知传感器类型代码 05").
QString OutcomeText(const ReplyOutcome& outcome);

// While a request awaits its reply.
QString WaitingText();

// A port no list holds because another program has it: "COM1 (/dev/ttyUSB0) 已被 minicom (pid 812)
// 占用"; without the program's name, its process id alone.
QString PortHeldText(int port, const QString& path, const QString& program, long pid);

// True when the outcome counts as a refused reply in the counters.
bool IsRefusedReply(ReplyStatus status);

// How long after a send to wait before calling it unanswered: a second, plus the time the request
// and its reply take on the line at `rate` (11 bits a byte, the most a frame takes).
int ReplyDeadlineMs(int rate, std::size_t requestBytes, std::size_t replyBytes);

} // namespace tk86
