// SPDX-License-Identifier: GPL-3.0-or-later
// The hidden auto-search button and the search's events: the window lends its serial port object
// and Timer1 to a fresh engine, logs every attempt and selects the port and rate that answered.
#include "app/window/frmMain.h"

#include "app/window/portentry.h"
#include "codec/hexframe.h"
#include "detect/cAutoComm.h"
#include "device/registers.h"
#include "ui_frmMain.h"

namespace {

QString AttemptText(int port, int rate) {
    return frmMain::tr("COM-%1, 波特率 = %2").arg(port).arg(rate);
}

// The first entry whose text is the port's entry text; the selection stays when there is none.
void SelectPort(QComboBox* list, std::int32_t port) {
    const int at = list->findText(tk86::PortEntryText(port), Qt::MatchExactly);
    if (at >= 0) list->setCurrentIndex(at);
}

// The first entry whose numeric value is the rate; the selection stays when there is none.
void SelectRate(QComboBox* list, std::int32_t rate) {
    for (int i = 0; i < list->count(); ++i) {
        bool ok = false;
        if (list->itemText(i).toInt(&ok) == rate && ok) {
            list->setCurrentIndex(i);
            return;
        }
    }
}

} // namespace

void frmMain::ConnectAutoSearch() {
    connect(ui->Command1, &QPushButton::clicked, this, &frmMain::StartAutoSearch);
}

// Blanks the fields a found module's settings go to, then lends oComm and Timer1 to a fresh engine.
void frmMain::StartAutoSearch() {
    const QString blank = QStringLiteral(" ");
    ui->CH1->setText(blank);
    // The module's rate is not known until a module is found and read: no selection, so that a
    // press of its 设置 asks for one instead of writing a rate nobody read.
    ui->bt->setCurrentIndex(-1);
    ui->just1->setText(blank);
    ui->fhGPRSaddr->setText(blank);

    const tk86::ByteArray probe = tk86::CompleteFrame(tk86::ProbeRequestText).value_or(tk86::ByteArray{});

    SetSearchEnabled(false);
    PendingCmd = tk86::Pending::AutoDetect;
    Request.clear();

    ReleaseAutoSearch();
    auto* engine = new tk86::cAutoComm(this);
    engine->setObjectName(QStringLiteral("oAC"));
    oAC = engine;
    connect(engine, &tk86::cAutoComm::StartDetect, this, &frmMain::OnDetectStart);
    connect(engine, &tk86::cAutoComm::EndDetect, this, &frmMain::OnDetectEnd);
    connect(engine, &tk86::cAutoComm::RecvData, this, &frmMain::OnDetectReply, Qt::DirectConnection);
    connect(engine, &tk86::cAutoComm::AllOK, this, &frmMain::OnDetectDone);

    engine->InitComm(oComm, Timer1, probe);
    engine->StartAutoDetect();
}

void frmMain::OnDetectStart(int port, int rate) {
    AddMonitorLine(tr("开始检测: ") + AttemptText(port, rate));
}

void frmMain::OnDetectEnd(int port, int rate, bool isOK) {
    AddMonitorLine(tr("完成检测: ") + AttemptText(port, rate) + QStringLiteral(", ") +
                   (isOK ? tr("通讯正常") : tr("通讯超时")));
}

void frmMain::OnDetectReply(tk86::ByteArray& outData, bool& isContinue) {
    AddMonitorLine(tr("收到: ") + QStringLiteral("\r\n    ") +
                   QString::fromStdString(oAC->GetHEXString(outData)));
    isContinue = false; // the first reply ends the search
    SelectPort(ui->ComboPort, oAC->ComPort());
    SelectRate(ui->Combt, oAC->Baudrate());
}

void frmMain::OnDetectDone() {
    AddMonitorLine(tr("检测完成!"));
    ReleaseAutoSearch();
    SetSearchEnabled(true);
}

void frmMain::ReleaseAutoSearch() {
    if (!oAC) return;
    // The engine may be inside its tick (this can run from its own events or from a yield of it):
    // stop it now, destroy it once control is back in the event loop.
    oAC->StopAutoDetect();
    oAC->disconnect(this);
    oAC->setObjectName(QString()); // no longer the window's engine
    oAC->deleteLater();
    oAC = nullptr;
}
