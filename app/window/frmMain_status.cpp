// SPDX-License-Identifier: GPL-3.0-or-later
// The status bar below the client area: the port and its line, the frame counters, and what the
// last request came to, in words. It learns the last from the reply decoding alone (ReplyHandled),
// never from the monitor's text, and it never shows a value that the fields do not.
#include "app/window/frmMain.h"

#include "app/window/portentry.h"
#include "app/window/statustext.h"
#include "device/replies.h"
#include "platform/clock.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "serial/portmap.h"
#include "ui_frmMain.h"

#include <QLabel>
#include <QStatusBar>
#include <QTextLayout>
#include <QtMath>
#include <algorithm>

namespace {

QLabel* AddPart(QStatusBar* bar, const char* name, int stretch) {
    auto* label = new QLabel(bar);
    label->setObjectName(QString::fromLatin1(name));
    bar->addPermanentWidget(label, stretch);
    return label;
}

} // namespace

void frmMain::BuildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setSizeGripEnabled(false);
    statusPort = AddPart(bar, "statusPort", 3);
    statusCounters = AddPart(bar, "statusCounters", 2);
    statusOutcome = AddPart(bar, "statusOutcome", 3);
    replyDeadline = tk86::CreateTimer(this);
    replyDeadline->setObjectName(QStringLiteral("replyDeadline"));
    connect(replyDeadline, &tk86::Timer::Tick, this, &frmMain::OnReplyDeadline);
    connect(this, &frmMain::ReplyHandled, this, &frmMain::ShowOutcome);
    FixStatusBarHeight();
    ShowCounters();
}

// As tall as with its tallest texts, Chinese beside Latin letters (each from a font of its own), so
// that the window keeps one size in either language and whatever the bar says. The line is laid out
// with the fonts' fallbacks, as the label lays out its text once shown.
void frmMain::FixStatusBarHeight() {
    QTextLayout layout(QStringLiteral("COM1 (/dev/ttyUSB0) 9600 8-N-1 已打开"), statusPort->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const int lineHeight = qCeil(line.ascent()) + qCeil(line.descent());
    const int around = statusBar()->sizeHint().height() - statusPort->sizeHint().height();
    statusBar()->setFixedHeight(around + std::max(lineHeight, statusPort->sizeHint().height()));
}

void frmMain::ShowPortStatus() {
    if (ShowGatewayStatus()) return;
    const bool open = oComm && oComm->PortOpen() != 0;
    const int port = open ? oComm->Settings().PortNo : 0;
    statusPort->setText(tk86::PortStatusText(open, port, tk86::PortMap::Instance().Path(port), openRate,
                                             ui->StopBit->currentIndex(), ui->Parity->currentIndex()));
}

void frmMain::ShowCounters() {
    statusCounters->setText(tk86::CountersText(sentCount, receivedCount, errorCount));
}

// A request went out: it has a second and its line time to be answered.
void frmMain::OnRequestSent() {
    ++sentCount;
    ShowCounters();
    replyDeadline->SetEnabled(false);
    replyDeadline->SetInterval(tk86::ReplyDeadlineMs(openRate, Request.size(), tk86::AnswerSize(Request)));
    replyDeadline->SetEnabled(true);
}

void frmMain::OnReplyDeadline() {
    replyDeadline->SetEnabled(false);
    // Bytes that have come are being handled: the reply was not missed.
    if (Searching() || Timer1->Enabled() || oComm->DataLen() > 0) return;
    tk86::ReplyOutcome none;
    none.status = tk86::ReplyStatus::NoReply;
    emit ReplyHandled(PendingCmd, none);
}

void frmMain::ShowOutcome(tk86::Pending, const tk86::ReplyOutcome& outcome) {
    const QString text = tk86::OutcomeText(outcome);
    if (text.isEmpty()) return;
    if (outcome.status != tk86::ReplyStatus::NoReply && outcome.status != tk86::ReplyStatus::SendFailed) {
        ++receivedCount;
        if (tk86::IsRefusedReply(outcome.status)) ++errorCount;
        ShowCounters();
    }
    lastOutcome = outcome;
    statusOutcome->setText(text);
}

void frmMain::ShowStatusText(const QString& text) {
    statusOutcome->setText(text);
}
