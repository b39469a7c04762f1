// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What one request came to, in the words of the window's status bar (in English, as the window's
// English catalogue has them) and as an exit status: one table.
#include "device/replycheck.h"

#include <QString>

namespace tk86::cli {

enum class Outcome {
    Answered,
    NoReply,        // nothing within the timeout
    Incomplete,     // the reply began and stopped short
    BadCrc,         // bytes that are no frame: noise, a flood, a broken trailer
    WrongFunction,  // a frame of another function
    ForeignStation, // a frame from another station
    WrongLength,    // a frame of the wrong length, or with bytes after it
    Exception,      // the module refused the request
    SendFailed,     // the request did not reach the line
    Interrupted,    // a signal ended the wait
    ConnectionLost, // a gateway's connection ended: nothing more goes out or comes in
};

// What a request came to, with what the words name.
struct Told {
    Outcome outcome = Outcome::Answered;
    int timeoutMs = 0;     // NoReply
    int bytes = 0;         // Incomplete, WrongLength: the bytes received
    int expected = 0;      // WrongLength: the bytes of the reply asked for
    int station = 0;       // ForeignStation
    int function = 0;      // WrongFunction
    int exceptionCode = 0; // Exception
    int byteCount = -1;    // WrongLength of a whole frame whose byte count is wrong: that count
    int error = 0;         // ConnectionLost: the system's error, 0 when the gateway closed it
};

// "no reply within 500 ms", "incomplete reply after 3 bytes", "CRC error", "wrong function 04",
// "reply from station 7", "wrong reply length (9 bytes, 7 expected)", "wrong reply length (byte count 3, 2
// expected)", "exception 02: illegal data address", "send failed", "interrupted", "connection lost after
// 3 bytes: the gateway closed it".
QString Words(const Told& t);

// The outcome of a reply as the reply check read it.
Outcome OutcomeOf(ReplyKind k);

// The exit status of an outcome on its own (Interrupted: see Exit::Interrupted).
int ExitOf(Outcome o);

} // namespace tk86::cli
