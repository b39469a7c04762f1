// The traffic monitor and the behaviours that live in the window alone: "CLR", the two "Reset"
// buttons and the guard that keeps the module's baud list off 43000.
#include "app/frmMain.h"

#include "device/registers.h"
#include "ui_frmMain.h"

#include <QEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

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
    // Appending at the document's end costs the same however long the log has grown.
    QTextCursor end(ui->txtMonitor->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text + QStringLiteral("\r\n"));
    ui->txtMonitor->setTextCursor(end); // also scrolls the caret into view
}

QString frmMain::MonitorText() const {
    QString text;
    for (QTextBlock block = ui->txtMonitor->document()->begin(); block.isValid(); block = block.next()) {
        text += block.text();
        if (block.next().isValid()) text += QStringLiteral("\r\n");
    }
    return text;
}

void frmMain::Command23_Click() {
    const int caret = ui->txtMonitor->textCursor().position();
    ui->txtMonitor->setPlainText(QStringLiteral(" "));
    QTextCursor cursor = ui->txtMonitor->textCursor();
    cursor.setPosition(std::min(caret, 1));
    ui->txtMonitor->setTextCursor(cursor);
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
