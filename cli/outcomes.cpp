// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/outcomes.h"

#include "cli/run.h"
#include "device/exceptions.h"

#include <cstring>

namespace tk86::cli {
namespace {

// Holds one table that pairs each outcome with an exit status and a wording, and answers both
// questions from the same row. OutcomeOf turns the reply check's verdict into the table's key,
// ExitOf reads the status, and Words fills the wording's placeholders from the fields of Told that
// go with the outcome. Nothing here keeps state, so the functions may be called in any order.
struct Row {
    Outcome outcome;
    int exit;
    const char* words; // %1, %2: what the outcome names
};
constexpr Row Table[] = {
    {Outcome::Answered, Exit::Ok, "answered"},
    {Outcome::NoReply, Exit::Failed, "no reply within %1 ms"},
    {Outcome::Incomplete, Exit::Failed, "incomplete reply after %1"},
    {Outcome::BadCrc, Exit::Failed, "CRC error"},
    {Outcome::WrongFunction, Exit::Failed, "wrong function %1"},
    {Outcome::ForeignStation, Exit::Failed, "reply from station %1"},
    {Outcome::WrongLength, Exit::Failed, "wrong reply length (%1, %2 expected)"},
    {Outcome::Exception, Exit::Exception, "%1"},
    {Outcome::SendFailed, Exit::Failed, "send failed"},
    {Outcome::Interrupted, Exit::Failed, "interrupted"},
    // The port is gone, as one that could not be opened: a script may connect again.
    {Outcome::ConnectionLost, Exit::Port, "connection lost%1: %2"},
};

// Rows are found by value, not by position, so their order is free except for the first, which
// also serves an outcome without a row: a new outcome needs its own.
const Row& RowOf(Outcome o) {
    for (const Row& r : Table)
        if (r.outcome == o) return r;
    return Table[0];
}

QString Bytes(int n) {
    return n == 1 ? QStringLiteral("1 byte") : QStringLiteral("%1 bytes").arg(n);
}

} // namespace

QString Words(const Told& t) {
    const QString w = QString::fromLatin1(RowOf(t.outcome).words);
    switch (t.outcome) {
    case Outcome::NoReply:
        return w.arg(t.timeoutMs);
    case Outcome::Incomplete:
        return w.arg(Bytes(t.bytes));
    case Outcome::WrongFunction:
        return w.arg(QStringLiteral("%1").arg(t.function, 2, 16, QChar('0')).toUpper());
    case Outcome::ForeignStation:
        return w.arg(t.station);
    case Outcome::WrongLength:
        // A byte count of 0 is a real one, so only a negative value means none was given. The 5
        // bytes taken off are station, function, the count itself and the two of the CRC: a 7-byte
        // reply should count 2.
        if (t.byteCount >= 0)
            return QStringLiteral("wrong reply length (byte count %1, %2 expected)")
                .arg(t.byteCount)
                .arg(t.expected - 5);
        return w.arg(Bytes(t.bytes)).arg(t.expected);
    case Outcome::Exception:
        return w.arg(
            QString::fromStdString(ExceptionEnglishText(static_cast<std::uint8_t>(t.exceptionCode))));
    case Outcome::ConnectionLost:
        // With no bytes received the first placeholder becomes empty, giving "connection lost:
        // ..." without "after".
        return w.arg(t.bytes > 0 ? QStringLiteral(" after ") + Bytes(t.bytes) : QString(),
                     t.error == 0 ? QStringLiteral("the gateway closed it")
                                  : QString::fromLocal8Bit(std::strerror(t.error)).toLower());
    // These wordings have no placeholder; one that gains a %1 needs a case above, or the marker is
    // printed.
    default:
        return w;
    }
}

int ExitOf(Outcome o) {
    return RowOf(o).exit;
}

Outcome OutcomeOf(ReplyKind k) {
    switch (k) {
    case ReplyKind::Answered:
        return Outcome::Answered;
    case ReplyKind::NoReply:
        return Outcome::NoReply;
    case ReplyKind::Incomplete:
        return Outcome::Incomplete;
    case ReplyKind::BadCrc:
        return Outcome::BadCrc;
    case ReplyKind::WrongFunction:
        return Outcome::WrongFunction;
    case ReplyKind::ForeignStation:
        return Outcome::ForeignStation;
    case ReplyKind::WrongLength:
        return Outcome::WrongLength;
    case ReplyKind::Exception:
        return Outcome::Exception;
    }
    // Reached only by a value outside the enumerators, which then counts as a failed request.
    return Outcome::BadCrc;
}

} // namespace tk86::cli
