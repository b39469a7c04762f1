// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/statusbar.h"

#include "app/window/gatewaytext.h"

#include "app/window/elidedlabel.h"

#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace tk86 {

namespace {

ElidedLabel* AddPart(QStatusBar* bar, const char* name, int stretch) {
    auto* label = new ElidedLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    bar->addPermanentWidget(label, stretch);
    return label;
}

} // namespace

StatusBar::StatusBar(QWidget* parent) : QStatusBar(parent) {
    setSizeGripEnabled(false);
    port_ = AddPart(this, "statusPort", 3);
    counters_ = AddPart(this, "statusCounters", 2);
    outcome_ = AddPart(this, "statusOutcome", 3);
    FixHeight();
    ShowCounters();
}

// As tall as with its tallest texts, Chinese beside Latin letters (each from a font of its own), so
// that the window keeps one size in either language and whatever the bar says. The line is laid out
// with the fonts' fallbacks, as the label lays out its text once shown.
void StatusBar::FixHeight() {
    QTextLayout layout(QStringLiteral("COM1 (/dev/ttyUSB0) 9600 8-N-1 已打开"), port_->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int lineHeight = qCeil(line.ascent()) + qCeil(line.descent());
    const int around = sizeHint().height() - port_->sizeHint().height();
    setFixedHeight(around + std::max(lineHeight, port_->sizeHint().height()));
}

void StatusBar::ShowPort(const PortLine& line) {
    line_ = line;
    port_->SetNote(line.open && gateway_ ? GatewayLineNote() : QString());
    if (line.open && gateway_) {
        port_->SetText(gateway_());
        return;
    }
    if (!line.open && held_) {
        port_->SetText(held_());
        return;
    }
    const QString text = PortStatusText(line);
    // A long device path (a by-id name) gives way first: the port, rate, line and state stay.
    const qsizetype path = line.open && !line.path.isEmpty() ? text.indexOf(line.path) : -1;
    port_->SetText(text, std::max<qsizetype>(path, 0), path >= 0 ? line.path.size() : 0);
}

void StatusBar::ShowGateway(std::function<QString()> text) {
    gateway_ = std::move(text);
}

void StatusBar::ShowPortHeld(std::function<QString()> text) {
    held_ = std::move(text);
    ShowPort(line_);
}

void StatusBar::ShowCounters() {
    counters_->SetText(CountersText(sent_, received_, errors_, unrequested_));
}

void StatusBar::CountSent() {
    ++sent_;
    ShowCounters();
}

void StatusBar::ShowWaiting() {
    waiting_ = true;
    lastOutcome_.reset();
    text_ = nullptr;
    outcome_->SetText(WaitingText());
}

void StatusBar::ShowOutcome(const ReplyOutcome& outcome) {
    if (outcome.status == ReplyStatus::Unrequested) {
        ++unrequested_;
        ShowCounters();
        return;
    }
    const QString text = OutcomeText(outcome);
    if (text.isEmpty()) return;
    if (outcome.status != ReplyStatus::NoReply && outcome.status != ReplyStatus::SendFailed) {
        ++received_;
        if (IsRefusedReply(outcome.status)) ++errors_;
        ShowCounters();
    }
    waiting_ = false;
    text_ = nullptr;
    lastOutcome_ = outcome;
    outcome_->SetText(text);
}

void StatusBar::ShowText(std::function<QString()> text) {
    waiting_ = false;
    lastOutcome_.reset();
    text_ = std::move(text);
    outcome_->SetText(text_ ? text_() : QString());
}

void StatusBar::ResetCounters() {
    sent_ = received_ = errors_ = unrequested_ = 0;
    ShowCounters();
}

void StatusBar::Retranslate() {
    ShowPort(line_);
    ShowCounters();
    if (waiting_)
        outcome_->SetText(WaitingText());
    else if (text_)
        outcome_->SetText(text_());
    else if (lastOutcome_)
        outcome_->SetText(OutcomeText(*lastOutcome_));
}

} // namespace tk86
