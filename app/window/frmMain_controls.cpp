// SPDX-License-Identifier: GPL-3.0-or-later
// The controls that act on the window alone: "CLR", the two "Reset" buttons, and the guard that keeps
// the module's baud list off 43000.
#include "app/window/frmMain.h"

#include "device/registers.h"
#include "ui_frmMain.h"

#include <QEvent>

void frmMain::ConnectWindowControls() {
    connect(ui->Command23, &QPushButton::clicked, this, &frmMain::ClearMonitor);
    connect(ui->Command24, &QPushButton::clicked, this, &frmMain::ResetOffsets);
    connect(ui->Command30, &QPushButton::clicked, this, &frmMain::ResetSensorTypes);
    connect(ui->bt, &QComboBox::currentIndexChanged, this, &frmMain::GuardDeviceBaud);
    connect(ui->bt, &QComboBox::currentTextChanged, this, &frmMain::GuardDeviceBaud);
    ui->bt->installEventFilter(this);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ui->bt && event->type() == QEvent::FocusOut)
        GuardDeviceBaud(); // the focus moves on regardless
    return QWidget::eventFilter(watched, event);
}

void frmMain::ResetOffsets() {
    for (QLineEdit* box : {ui->just1, ui->just2, ui->just3, ui->just4})
        box->setText(QStringLiteral("0"));
}

void frmMain::ResetSensorTypes() {
    for (QComboBox* box : {ui->IN_Type1, ui->IN_Type2, ui->IN_Type3, ui->IN_Type4})
        box->setCurrentIndex(0);
}

void frmMain::GuardDeviceBaud() {
    if (ui->bt->currentIndex() == tk86::UnsupportedBaudIndex)
        ui->bt->setCurrentIndex(tk86::FallbackBaudIndex);
}
