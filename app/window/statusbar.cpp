// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/statusbar.h"

#include <QLabel>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace tk86 {

namespace {

QLabel* AddPart(QStatusBar* bar, const char* name, int stretch) {
    auto* label = new QLabel(bar);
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
    port_->setText(PortStatusText(line));
}

void StatusBar::ShowCounters() {
    counters_->setText(CountersText(sent_, received_, errors_));
}

void StatusBar::CountSent() {
    ++sent_;
    ShowCounters();
}

void StatusBar::ShowOutcome(const ReplyOutcome& outcome) {
    const QString text = OutcomeText(outcome);
    if (text.isEmpty()) return;
    if (outcome.status != ReplyStatus::NoReply && outcome.status != ReplyStatus::SendFailed) {
        ++received_;
        if (IsRefusedReply(outcome.status)) ++errors_;
        ShowCounters();
    }
    lastOutcome_ = outcome;
    outcome_->setText(text);
}

void StatusBar::ShowText(const QString& text) {
    outcome_->setText(text);
}

void StatusBar::ResetCounters() {
    sent_ = received_ = errors_ = 0;
    ShowCounters();
}

void StatusBar::Retranslate() {
    ShowPort(line_);
    ShowCounters();
    if (lastOutcome_) outcome_->setText(OutcomeText(*lastOutcome_));
}

} // namespace tk86
