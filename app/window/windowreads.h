// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the data logger and a profile run see it: a read asked for by what it is goes
// out as the window's own command row (so every rule of the request path and the replies applies to
// it), and what each request came to is handed back as numbers, from the reply decoding.
#include "app/logger/logtarget.h"
#include "app/window/profiletarget.h"
#include "device/commands.h"

#include <QObject>

class frmMain;

namespace tk86 {

struct ReplyOutcome;

class WindowReads final : public QObject, public logger::LogTarget, public ProfileTarget {
    Q_OBJECT
public:
    explicit WindowReads(frmMain& window, QObject* parent = nullptr);

    bool Request(logger::LogRead what, int station) override;
    bool Busy() const override;
    bool PortIsOpen() const override;
    void HoldPresses(bool hold) override;

    // A profile's read goes out as the read row of its fields (which shows the values), to the
    // station given rather than the one the window shows now; a write is a request of its own.
    bool Request(std::uint8_t station, ProfileRead what) override;
    bool Request(std::uint8_t station, const profile::Write& write) override;
    bool AwaitingReply() const override;

    // What a request came to, for the logger: the decoding's values by the register they came from.
    static logger::ReadOutcome Typed(const ReplyOutcome& outcome);
    // For a profile run: an answered read's registers as the module holds them, whole words.
    static ProfileOutcome ProfileTyped(const ReplyOutcome& outcome);

signals:
    // Every request's outcome, the user's own included.
    void Outcome(const tk86::logger::ReadOutcome& outcome);
    void ProfileReplied(const tk86::ProfileOutcome& outcome);
    // The user closed the port.
    void PortClosed();

private:
    frmMain& window_;
};

} // namespace tk86
