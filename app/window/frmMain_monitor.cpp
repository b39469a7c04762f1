// The traffic monitor and the behaviours that live in the window alone: "CLR", the two "Reset"
// buttons and the guard that keeps the module's baud list off 43000.
#include "app/window/frmMain.h"

#include "app/monitor/monitorbox.h"
#include "device/registers.h"
#include "ui_frmMain.h"

#include <QEvent>

void frmMain::ConnectWindowControls() {
    connect(ui->Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
    connect(ui->Command24, &QPushButton::clicked, this, &frmMain::Command24_Click);
    connect(ui->Command30, &QPushButton::clicked, this, &frmMain::Command30_Click);
    connect(ui->bt, &QComboBox::currentIndexChanged, this, &frmMain::GuardDeviceBaud);
    connect(ui->bt, &QComboBox::currentTextChanged, this, &frmMain::GuardDeviceBaud);
    ui->bt->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->bt && event->type() == QEvent::FocusOut)
        GuardDeviceBaud(); // the focus moves on regardless
    return QWidget::eventFilter(watched, event);
}

void frmMain::AddMonitorLine(const QString& text) {
    tk86::MonitorBox* monitor = ui->txtMonitor;
    monitor->AppendText(text + QStringLiteral("\r\n"));
    monitor->SetCaretPosition(monitor->Length()); // also scrolls the last line into view
}

QString frmMain::MonitorText() const {
    return ui->txtMonitor->Text(u"\r\n");
}

void frmMain::Command23_Click() {
    tk86::MonitorBox* monitor = ui->txtMonitor;
    const int caret = monitor->CaretPosition();
    monitor->setPlainText(QStringLiteral(" "));
    monitor->SetCaretPosition(std::min(caret, 1));
}

void frmMain::Command24_Click() {
    for (QLineEdit* box : {ui->just1, ui->just2, ui->just3, ui->just4})
        box->setText(QStringLiteral("0"));
}

void frmMain::Command30_Click() {
    for (QComboBox* box : {ui->IN_Type1, ui->IN_Type2, ui->IN_Type3, ui->IN_Type4})
        box->setCurrentIndex(0);
}

void frmMain::GuardDeviceBaud() {
    if (ui->bt->currentIndex() == tk86::UnsupportedBaudIndex)
        ui->bt->setCurrentIndex(tk86::FallbackBaudIndex);
}
