// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The status bar below the client area: the port and its line, the frame counters, and what the
// last request came to, in words. It learns the last from the reply decoding alone, never from the
// monitor's text, and it never shows a value that the fields do not.
#include "app/window/statustext.h"
#include "device/replies.h"

#include <QStatusBar>
#include <QString>
#include <functional>
#include <optional>

namespace tk86 {

class ElidedLabel;

class StatusBar : public QStatusBar {
    Q_OBJECT
public:
    explicit StatusBar(QWidget* parent = nullptr);

    void ShowPort(const PortLine& line);
    // A request went out.
    void CountSent();
    // A request went out and awaits its reply.
    void ShowWaiting();
    // What a request came to (the window's ReplyHandled). Bytes that answer no request are counted
    // apart.
    void ShowOutcome(const ReplyOutcome& outcome);
    // A text of another part of the program (the logger's end) in the outcome part, made again in
    // the language in use after a switch.
    void ShowText(std::function<QString()> text);
    // While no port is open, the port part says this instead of "未打开" (why no port is listed: a
    // device another program holds); an empty function ends that.
    void ShowPortHeld(std::function<QString()> text);
    // While the open port is a gateway, the port part says how its connection stands instead of the
    // line (which the gateway holds, as its tooltip says); an empty function ends that.
    void ShowGateway(std::function<QString()> text);
    // CLR starts the counts afresh.
    void ResetCounters();
    // Every part again, in the language now in use.
    void Retranslate();

private:
    void FixHeight();
    void ShowCounters();

    ElidedLabel* port_ = nullptr;
    ElidedLabel* counters_ = nullptr;
    ElidedLabel* outcome_ = nullptr;
    PortLine line_;
    // Shown in the port part while no port is open, in place of "未打开".
    std::function<QString()> held_;
    // Shown in the port part while the open port is a gateway.
    std::function<QString()> gateway_;
    // What the outcome part shows, made again in another language: the last request's outcome, that
    // it awaits its reply, or another part's text.
    std::optional<ReplyOutcome> lastOutcome_;
    bool waiting_ = false;
    std::function<QString()> text_;
    // Frames sent, replies received, replies refused, receptions no request awaited.
    int sent_ = 0, received_ = 0, errors_ = 0, unrequested_ = 0;
};

} // namespace tk86
