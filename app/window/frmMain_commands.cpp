// SPDX-License-Identifier: GPL-3.0-or-later
// The read, set and restart buttons, request sending and the replies. The buttons are rows of the
// command table; the window only supplies the controls' contents and applies what decoding returns.
#include "app/window/frmMain.h"

#include "app/window/portpanel.h"
#include "app/window/statusbar.h"
#include "app/window/statustext.h"
#include "codec/hexframe.h"
#include "device/commands.h"
#include "device/replies.h"
#include "platform/messagebox.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "ui_frmMain.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>
#include <optional>

namespace {

QString Name(std::string_view name) {
    return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

// The controls as the request builders read them.
class WindowInputs final : public tk86::CommandInputs {
public:
    WindowInputs(const QWidget* window, std::uint16_t restartCode) : window_(window), restart_(restartCode) {}
    std::string Text(std::string_view control) const override {
        if (const auto* edit = window_->findChild<QLineEdit*>(Name(control)))
            return edit->text().toStdString();
        if (const auto* box = window_->findChild<QComboBox*>(Name(control)))
            return box->currentText().toStdString();
        return {};
    }
    int Selection(std::string_view control) const override {
        const auto* box = window_->findChild<QComboBox*>(Name(control));
        return box ? box->currentIndex() : -1;
    }
    std::uint16_t RestartValue() const override { return restart_; }

private:
    const QWidget* window_;
    std::uint16_t restart_;
};

// The controls, but the station address answers `station`: a read for another station of the
// line, the typed address left alone.
class StationInputs final : public tk86::CommandInputs {
public:
    StationInputs(const tk86::CommandInputs& in, int station) : in_(in), station_(std::to_string(station)) {}
    std::string Text(std::string_view control) const override {
        return control == tk86::StationControl ? station_ : in_.Text(control);
    }
    int Selection(std::string_view control) const override { return in_.Selection(control); }
    std::uint16_t RestartValue() const override { return in_.RestartValue(); }

private:
    const tk86::CommandInputs& in_;
    std::string station_;
};

const QString CrLf = QStringLiteral("\r\n");

QString Hex(const tk86::ByteArray& bytes) {
    return QString::fromStdString(tk86::GetHEXString(bytes));
}

} // namespace

void frmMain::ConnectCommands() {
    for (const tk86::CommandRow& row : tk86::CommandTable()) {
        auto* button = findChild<QPushButton*>(Name(row.name));
        if (!button) continue;
        const tk86::CommandRow* r = &row; // rows live for the whole program
        connect(button, &QPushButton::clicked, this, [this, r] { OnCommandButton(*r); });
    }
    connect(oComm, &tk86::cComm::OnComm, this, &frmMain::OnReception);
    connect(Timer1, &tk86::Timer::Tick, this, &frmMain::OnReplyTimer);
}

// Builds the row's request; when it cannot be sent the user is told why and nothing else happens.
std::optional<QString> frmMain::BuildOrRefuse(const tk86::CommandRow& row, int station) {
    const WindowInputs inputs(this, RestartCode);
    const tk86::RequestResult result = station == 0 ? tk86::BuildRequest(row, inputs)
                                                    : tk86::BuildRequest(row, StationInputs(inputs, station));
    if (result.ok()) return QString::fromStdString(result.text);
    // The missing-selection box has no icon; the refusals of typed values are information.
    const auto icon =
        result.refusal == tk86::Refusal::NeedSelection ? tk86::MsgIcon::None : tk86::MsgIcon::Information;
    // The channel goes before the refusal's text, as it does in Chinese.
    const QString text = QString::fromStdString(tk86::RefusalChannel(result)) +
                         QCoreApplication::translate(tk86::DeviceTextContext,
                                                     std::string(tk86::RefusalText(result.refusal)).c_str());
    tk86::ShowMessage(text, icon, QString(), this);
    return std::nullopt;
}

// Every button of the table: settle what the last request got so far, blank what the reply will fill
// (write rows blank nothing), record the reply awaited, send.
void frmMain::OnCommandButton(const tk86::CommandRow& row) {
    const auto text = BuildOrRefuse(row);
    if (!text) return;
    if (holding) {
        heldPresses.emplace_back(&row, *text);
        return;
    }
    SendRow(row, *text);
}

bool frmMain::SendRow(const tk86::CommandRow& row, const QString& text) {
    SettleReply();
    for (std::string_view control : row.blanks)
        Blank(control, row.blankHow);
    PendingCmd = row.pending;
    SendCommand(text);
    return !Request.empty();
}

bool frmMain::Press(const tk86::CommandRow& row) {
    const auto text = BuildOrRefuse(row);
    return text && SendRow(row, *text);
}

bool frmMain::Press(const tk86::CommandRow& row, int station) {
    const auto text = BuildOrRefuse(row, station);
    return text && SendRow(row, *text);
}

bool frmMain::SendRequest(const QString& text, const tk86::CommandRow* row) {
    if (row) return SendRow(*row, text);
    SettleReply();
    PendingCmd = tk86::Pending::None;
    SendCommand(text);
    return !Request.empty();
}

bool frmMain::Busy() const {
    return Searching() || profileJob || AwaitingReply();
}

bool frmMain::AwaitingReply() const {
    return !Request.empty() && (replyDeadline->Enabled() || Timer1->Enabled());
}

bool frmMain::PortIsOpen() const {
    return oComm && oComm->PortOpen() != 0;
}

void frmMain::HoldPresses(bool hold) {
    holding = hold;
    if (hold) return;
    // Sent in the order made, as quick clicks would have been.
    auto presses = std::move(heldPresses);
    heldPresses.clear();
    for (const auto& [row, text] : presses)
        SendRow(*row, text);
}

void frmMain::SendCommand(const QString& text) {
    auto frame = tk86::CompleteFrame(text.toStdString());
    if (!frame) return; // the table's requests always parse; nothing sensible to send otherwise
    // From here on no reply is taken for the request before.
    Request.clear();
    if (oComm->PortOpen() == 0) {
        tk86::ShowMessage(tr("串口未打开!"), tk86::MsgIcon::Information, QString(), this);
        return;
    }
    // A frame that did not reach the line (the adapter pulled out) must not be logged as sent.
    if (!oComm->SendData(*frame)) {
        replyDeadline->SetEnabled(false);
        tk86::ReplyOutcome failed;
        failed.status = tk86::ReplyStatus::SendFailed;
        emit ReplyHandled(PendingCmd, failed);
        tk86::ShowMessage(tr("发送失败!"), tk86::MsgIcon::Information, QString(), this);
        return;
    }
    Request = *frame;
    OnRequestSent();
    if (AllowMonitor) AddMonitorLine(tr("发送: ") + CrLf + Hex(*frame));
}

void frmMain::OnReception() {
    if (Searching()) return;
    // Restart the count: the reply is handled once, a full interval after the last reception.
    Timer1->SetEnabled(false);
    Timer1->SetEnabled(true);
}

void frmMain::OnReplyTimer() {
    Timer1->SetEnabled(false);
    ProcessReply();
}

// A reply already received when the next request goes out belongs to the request before: it is
// handled now, as that request's reply, instead of landing in the next one's fields.
void frmMain::SettleReply() {
    // While a search runs, Timer1 and the port are the engine's.
    if (Searching()) return;
    Timer1->SetEnabled(false);
    ProcessReply(true); // handles nothing when nothing is held
}

void frmMain::ProcessReply(bool settling) {
    if (Searching()) return;
    // Nothing held (the bytes were settled already, at a close or a press): no reply to handle; the
    // buffer's stale first byte is no frame.
    if (oComm->DataLen() == 0) return;
    ReplyData = oComm->GetData();
    const tk86::ReplyOutcome outcome = tk86::DecodeReply(PendingCmd, Request, ReplyData);
    if (outcome.status != tk86::ReplyStatus::Unrequested) replyDeadline->SetEnabled(false);
    if (AllowMonitor && !outcome.stale.empty()) AddMonitorLine(tr("丢弃: ") + CrLf + Hex(outcome.stale));
    for (const tk86::FieldUpdate& update : outcome.updates)
        ApplyUpdate(update);
    if (AllowMonitor) {
        if (outcome.log)
            AddMonitorLine(tr("接收: ") + CrLf + Hex(outcome.frame));
        else if (settling || outcome.status == tk86::ReplyStatus::Unrequested)
            AddMonitorLine(tr("丢弃: ") + CrLf + Hex(outcome.frame));
        else if (outcome.status == tk86::ReplyStatus::BadCrc)
            // A reply refused for its trailer, so that its bytes can be read.
            AddMonitorLine(tr("校验错误: ") + CrLf + Hex(outcome.frame));
    }
    emit ReplyHandled(PendingCmd, outcome);
}
void frmMain::ApplyUpdate(const tk86::FieldUpdate& update) {
    switch (update.kind) {
    case tk86::ValueKind::ChannelFault:
        // A channel's fault is shown in the window's language and follows a switch of it.
        ShowFieldText(update.control,
                      QCoreApplication::translate(tk86::DeviceTextContext, tk86::ChannelErrorText),
                      tk86::ChannelErrorText);
        return;
    case tk86::ValueKind::Tenths:
        ShowFieldText(update.control, QString::fromStdString(tk86::TenthsText(update.value)));
        return;
    case tk86::ValueKind::Unsigned:
        ShowFieldText(update.control, QString::number(update.value));
        return;
    case tk86::ValueKind::Index:
    case tk86::ValueKind::SensorCode:
        break;
    }
    auto* box = findChild<QComboBox*>(QString::fromStdString(update.control));
    if (!box) return;
    int index = update.value;
    if (update.kind == tk86::ValueKind::SensorCode) {
        const auto pos = tk86::SensorListIndex(static_cast<std::uint16_t>(update.value));
        if (!pos) return;
        index = *pos;
    }
    // bt's guard listens to the selection change, so a reported 43000 ends on 9600.
    box->setCurrentIndex(index);
}

void frmMain::ShowFieldText(const std::string& control, const QString& text, const char* source) {
    auto* edit = findChild<QLineEdit*>(QString::fromStdString(control));
    if (!edit) return;
    edit->setText(text);
    if (source)
        translatedFields[control] = {source, text};
    else
        translatedFields.erase(control);
}

void frmMain::Blank(std::string_view control, tk86::BlankHow how) {
    const QString name = Name(control);
    if (findChild<QLineEdit*>(name)) {
        ShowFieldText(std::string(control), QStringLiteral(" "));
        return;
    }
    auto* box = findChild<QComboBox*>(name);
    if (!box) return;
    box->setCurrentIndex(-1);
    // An editable type box blanked to a single space: no entry has that text, so no selection.
    if (how == tk86::BlankHow::Text) box->setEditText(QStringLiteral(" "));
}

// A request went out: it has a second and its line time to be answered.
void frmMain::OnRequestSent() {
    status_->CountSent();
    status_->ShowWaiting();
    replyDeadline->SetEnabled(false);
    replyDeadline->SetInterval(
        tk86::ReplyDeadlineMs(panel_->Line().rate, Request.size(), tk86::AnswerSize(Request)));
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
