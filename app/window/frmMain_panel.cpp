// SPDX-License-Identifier: GPL-3.0-or-later
// The port panel "通迅口": the port list, the PC's line choices, open and close, and the two
// list positions kept in the settings store.
#include "app/window/frmMain.h"

#include "app/window/portentry.h"
#include "app/window/settingtext.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "ui_frmMain.h"

#include <vector>

namespace {

const QString Section = QStringLiteral("Config");
const QString ComPortKey = QStringLiteral("ComPort");
const QString BaudrateKey = QStringLiteral("Baudrate");
const QString StopBitKey = QStringLiteral("StopBit");
const QString ParityKey = QStringLiteral("Parity");

QString ReadSetting(const QString& key) {
    return tk86::GetSetting(tk86::ExecutableBaseName(), Section, key, QStringLiteral("0"));
}

void SaveIndex(const QString& key, int index) {
    tk86::SaveSetting(tk86::ExecutableBaseName(), Section, key, QString::number(index));
}

// Index `index` when the list has it, else no selection.
void SelectIfListed(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

} // namespace

void frmMain::ConnectPortPanel() {
    connect(ui->cmdOpenPort, &QPushButton::clicked, this, &frmMain::OpenPort);
    connect(ui->cmdClosePort, &QPushButton::clicked, this, &frmMain::ClosePort);
}

void frmMain::FillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t found = oComm->GetComPortList(ports);
    if (found <= 0) {
        tk86::ShowMessage(tr("未发现串口!"), tk86::MsgIcon::Information, tr("警告"));
        return;
    }
    ui->ComboPort->clear();
    for (std::int32_t i = 0; i < found && i < static_cast<std::int32_t>(ports.size()); ++i) {
        ui->ComboPort->addItem(tk86::PortEntryText(ports[i]));
        ui->ComboPort->setItemData(i, tk86::PortEntryTooltip(ports[i]), Qt::ToolTipRole);
    }
    SelectIfListed(ui->ComboPort, tk86::StoredIndex(ReadSetting(ComPortKey)));
}

void frmMain::RestoreBaudrate() {
    SelectIfListed(ui->Combt, tk86::StoredIndex(ReadSetting(BaudrateKey)));
    // The line's stop bits and parity too; a stored value the list lacks leaves the default.
    for (auto [list, key] : {std::pair{ui->StopBit, StopBitKey}, std::pair{ui->Parity, ParityKey}}) {
        const int index = tk86::StoredIndex(ReadSetting(key));
        if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
    }
}

void frmMain::OpenPort() {
    if (ui->ComboPort->currentText().isEmpty()) return;
    // Without a rate there is nothing to open with, and nothing worth saving.
    if (ui->Combt->currentIndex() < 0) return;
    const auto port = tk86::PortNumberOf(ui->ComboPort->currentText());
    if (!port) return;
    const int rate = ui->Combt->currentText().toInt();
    oComm->OpenComm(*port, rate, ui->StopBit->currentIndex(), ui->Parity->currentIndex());
    openRate = rate;
    SetButtonState();
    SaveIndex(ComPortKey, ui->ComboPort->currentIndex());
    SaveIndex(BaudrateKey, ui->Combt->currentIndex());
    SaveIndex(StopBitKey, ui->StopBit->currentIndex());
    SaveIndex(ParityKey, ui->Parity->currentIndex());
    SetSearchEnabled(false);
}

void frmMain::ClosePort() {
    // What arrived before the close is still its request's reply; nothing after it is.
    SettleReply();
    Request.clear();
    oComm->CloseComm();
    replyDeadline->SetEnabled(false);
    SetButtonState();
    SetSearchEnabled(true);
    emit PortClosed();
}
