// SPDX-License-Identifier: GPL-3.0-or-later
// The traffic monitor: the window's log of every frame sent and received, and "CLR".
#include "app/window/frmMain.h"

#include "app/monitor/monitorbox.h"
#include "app/window/statusbar.h"
#include "platform/localtext.h"
#include "ui_frmMain.h"

#include <QDateTime>
#include <algorithm>

void frmMain::AddMonitorLine(const QString& text) {
    tk86::MonitorBox* monitor = ui->txtMonitor;
    const QString stamp =
        timestamps ? tk86::LocalTimeText(QDateTime::currentMSecsSinceEpoch(), QStringLiteral("hh:mm:ss.zzz "))
                   : QString();
    monitor->AppendText(stamp + text + QStringLiteral("\r\n"));
    monitor->SetCaretPosition(monitor->Length()); // also scrolls the last line into view
}

QString frmMain::MonitorText() const {
    return ui->txtMonitor->Text(u"\r\n");
}

void frmMain::ClearMonitor() {
    tk86::MonitorBox* monitor = ui->txtMonitor;
    const int caret = monitor->CaretPosition();
    monitor->setPlainText(QStringLiteral(" "));
    monitor->SetCaretPosition(std::min(caret, 1));
    status_->ResetCounters();
}
