// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The main window as the data logger sees it: a read asked for by what it is goes out as the
// window's own command row (so every rule of the request path and the replies applies to it), and
// what each request came to is handed back as numbers, from the reply decoding.
#include "app/logger/logtarget.h"
#include "device/commands.h"

#include <QObject>

class frmMain;

namespace tk86 {

struct ReplyOutcome;

class WindowReads final : public QObject, public logger::LogTarget {
    Q_OBJECT
public:
    explicit WindowReads(frmMain& window, QObject* parent = nullptr);

    bool Request(logger::LogRead what, int station) override;
    bool Busy() const override;
    bool PortIsOpen() const override;
    void HoldPresses(bool hold) override;

    // What a request came to, for the logger: the decoding's values by the register they came from.
    static logger::ReadOutcome Typed(const ReplyOutcome& outcome);

signals:
    // Every request's outcome, the user's own included.
    void Outcome(const tk86::logger::ReadOutcome& outcome);
    // The user closed the port.
    void PortClosed();

private:
    frmMain& window_;
};

} // namespace tk86
