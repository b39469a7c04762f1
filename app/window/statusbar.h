// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar below the client area: the port and its line, the frame counters, and what the
// last request came to, in words. It learns the last from the reply decoding alone, never from the
// monitor's text, and it never shows a value that the fields do not.
#include "app/window/statustext.h"
#include "device/replies.h"

#include <QStatusBar>
#include <QString>
#include <optional>

class QLabel;

namespace tk86 {

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void ShowPort(const PortLine& line);
    // A request went out.
    void CountSent();
    // What a request came to (the window's ReplyHandled).
    void ShowOutcome(const ReplyOutcome& outcome);
    // A text of another part of the program (the logger's end) in the outcome part.
    void ShowText(const QString& text);
    // CLR starts the counts afresh.
    void ResetCounters();
    // Every part again, in the language now in use.
    void Retranslate();

private:
    void FixHeight();
    void ShowCounters();

    QLabel* port_ = nullptr;
    QLabel* counters_ = nullptr;
    QLabel* outcome_ = nullptr;
    PortLine line_;
    // What the last request came to, shown again in another language.
    std::optional<ReplyOutcome> lastOutcome_;
    // Frames sent, replies received, replies refused.
    int sent_ = 0, received_ = 0, errors_ = 0;
};

} // namespace tk86
