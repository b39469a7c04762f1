// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/frmMain.h"

#include "app/logger/frmLogger.h"
#include "app/look/accessiblenames.h"
#include "app/look/compactcombo.h"
#include "app/look/instanceslot.h"
#include "app/look/maker.h"
#include "app/look/placement.h"
#include "app/look/titlestyle.h"
#include "app/look/windowicon.h"
#include "app/look/winfonts.h"
#include "app/window/portpanel.h"
#include "app/window/statusbar.h"
#include "app/window/typebox.h"
#include "device/requests.h"
#include "platform/clock.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "ui_frmMain.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QLayout>
#include <QLineEdit>
#include <QMenuBar>
#include <array>
#include <cstdio>
#include <vector>

namespace {

constexpr double WindowPointSize = 14.25;

// Controls whose font differs from the window's 宋体 14.25 pt.
constexpr std::array<tk86::FontSetting, 33> MainFonts = {{
    {"Label5", 27.75, true},    {"Frame1", 9, false},        {"ComboPort", 9, false},
    {"Combt", 10.5, false},     {"StopBit", 10.5, false},    {"Parity", 10.5, false},
    {"cmdClosePort", 9, false}, {"cmdOpenPort", 9, false},   {"Frame15", 10.5, false},
    {"Frame3", 10.5, false},    {"Command12", 10.5, false},  {"Frame2", 10.5, false},
    {"Command24", 9, false},    {"Command19", 10.5, false},  {"Command22", 10.5, false},
    {"Frame4", 10.5, false},    {"Command30", 9, false},     {"IN_Type1", 10.5, false},
    {"IN_Type2", 10.5, false},  {"IN_Type3", 10.5, false},   {"IN_Type4", 10.5, false},
    {"Command25", 10.5, false}, {"Command28", 10.5, false},  {"Frame5", 10.5, false},
    {"Frame7", 10.5, false},    {"bt", 10.5, false},         {"Frame11", 10.5, false},
    {"Frame24", 10.5, false},   {"usart_stop", 10.5, false}, {"Frame23", 10.5, false},
    {"usart_PS", 10.5, false},  {"Frame16", 10.5, false},    {"txtMonitor", 9, false},
}};

constexpr int ReplyInterval = 300;

// The sensor-type lists' text until a type is chosen.
const char* const ChoosePrompt = QT_TRANSLATE_NOOP("frmMain", "请选择");

} // namespace

frmMain::frmMain(tk86::SerialLib& lib, QWidget* parent)
    : QMainWindow(parent), ui(new Ui::frmMain), lib_(lib) {
    setObjectName(QStringLiteral("frmMain"));
    tk86::InstallFontSubstitutes();
    // The client area is the form as it always was, at its fixed size; the menu bar and the status
    // bar are added around it.
    auto* client = new QWidget(this);
    // The window's font from the start: the text the form carries (the monitor's first lines) is laid
    // out in 宋体 right away, and no other font is opened for it in passing.
    client->setFont(tk86::SongFont(WindowPointSize));
    ui->setupUi(client);
    client->setFixedSize(718, 587);
    setCentralWidget(client);
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::MSWindowsFixedSizeDialogHint);
    setWindowIcon(tk86::WindowIcon());
    tk86::ApplyFonts(client, WindowPointSize, MainFonts);
    // "CLR" overlaps the monitor's top edge; it stays in front so that its caption is whole.
    ui->Command23->raise();
    auto* titles = new tk86::FrameTitleStyle();
    titles->setParent(this);
    for (QGroupBox* frame : client->findChildren<QGroupBox*>())
        frame->setStyle(titles);
    // "COM10" and on fit the 65 pixel port list only with a narrower arrow.
    auto* compact = new tk86::CompactComboStyle();
    compact->setParent(this);
    ui->ComboPort->setStyle(compact);
    for (QComboBox* box : {ui->IN_Type1, ui->IN_Type2, ui->IN_Type3, ui->IN_Type4})
        tk86::MakeChooseOnlyBox(box, tr(ChoosePrompt));
    // The monitor's first lines, in the language at start; later entries are logged in the language
    // of their time, and a switch leaves what is logged as it is.
    ui->txtMonitor->setPlainText(tr("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"));

    Timer1 = tk86::CreateTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->SetInterval(ReplyInterval);
    timerPCComm = tk86::CreateTimer(this);
    timerPCComm->setObjectName(QStringLiteral("timerPCComm"));

    BuildMenus();
    status_ = new tk86::StatusBar(this);
    setStatusBar(status_);
    replyDeadline = tk86::CreateTimer(this);
    replyDeadline->setObjectName(QStringLiteral("replyDeadline"));
    connect(replyDeadline, &tk86::Timer::Tick, this, &frmMain::OnReplyDeadline);
    connect(this, &frmMain::ReplyHandled, status_,
            [this](tk86::Pending, const tk86::ReplyOutcome& outcome) { status_->ShowOutcome(outcome); });
    Retranslate();
    // The window is as large as the client area and the two bars, and stays so.
    layout()->setSizeConstraint(QLayout::SetFixedSize);
    layout()->activate();

    ConnectWindowControls();
    Form_Load();
    ConnectCommands();
    ConnectAutoSearch();
    // A second instance opens a step away from the first, not exactly over it.
    tk86::CentreOnScreen(this, tk86::InstanceSlot());
}

frmMain::~frmMain() {
    if (oComm) Form_Unload();
    delete ui;
}

void frmMain::Form_Load() {
    AllowMonitor = true;
    oComm = new tk86::cComm(lib_, this);
    oComm->setObjectName(QStringLiteral("oComm"));
    ReadRestartCode();
    panel_ = new tk86::PortPanel(
        {ui->ComboPort, ui->Combt, ui->StopBit, ui->Parity, ui->cmdOpenPort, ui->cmdClosePort}, *oComm, this);
    ConnectPortPanel();
    panel_->SelectFirstLineChoices();
    oComm->InitObject(timerPCComm);
    SetButtonState();
    LoadNetworkPorts();
    panel_->FillPortList();
    panel_->RestoreLine();
}

// The restart code must match the module's firmware, so it is a setting: "Config"/"RestartCode", four
// hex digits. A value that is no such code is not sent to a module: the default stands, and the user
// reads why on standard error.
void frmMain::ReadRestartCode() {
    const QString section = QLatin1String(tk86::RestartCodeSection);
    const QString key = QLatin1String(tk86::RestartCodeKey);
    const QString stored = tk86::GetSetting(tk86::ExecutableBaseName(), section, key, QString());
    if (stored.isEmpty()) {
        // A value that is no text at all (a list) is told as a bad text is.
        const QVariant v = tk86::GetSettingValue(tk86::ExecutableBaseName(), section, key);
        if (v.isValid() && v.userType() != QMetaType::QString)
            std::fprintf(stderr, "tk86: setting RestartCode is not text; using %04X\n", tk86::RestartCode);
        return;
    }
    if (const auto code = tk86::ParseRestartCode(stored.toStdString())) {
        RestartCode = *code;
        return;
    }
    std::fprintf(stderr, "tk86: setting %s \"%s\" is not four hex digits; using %s\n", tk86::RestartCodeKey,
                 qUtf8Printable(stored), tk86::RestartCodeText(tk86::DefaultRestartCode).c_str());
}

void frmMain::Form_Unload() {
    // The logger and a profile run go first: their last step may still use the buttons.
    delete logger;
    logger = nullptr;
    EndProfileJob();
    oComm->CloseComm();
    ReleaseAutoSearch();
    // A reply still awaited has no serial port object to come from any more.
    Timer1->SetEnabled(false);
    replyDeadline->SetEnabled(false);
    delete oComm; // stops its polling timer and closes the port once more
    oComm = nullptr;
}

// A language chosen (the menu, or any translator installed) reaches every window as LanguageChange.
void frmMain::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange && oComm) {
        // The sensor-type lists that still prompt keep prompting, in the new language.
        std::vector<QComboBox*> prompting;
        for (QComboBox* box : {ui->IN_Type1, ui->IN_Type2, ui->IN_Type3, ui->IN_Type4})
            if (box->currentIndex() < 0 && box->currentText() == box->property("prompt").toString())
                prompting.push_back(box);
        ui->retranslateUi(centralWidget());
        for (QComboBox* box : prompting)
            box->setEditText(tr(ChoosePrompt));
        Retranslate();
    }
    QMainWindow::changeEvent(event);
}

void frmMain::Retranslate() {
    setWindowTitle(tr("TK86 调试软件 ") + QString::fromLatin1(tk86::MakerUrl).toUpper());
    for (QComboBox* box : {ui->IN_Type1, ui->IN_Type2, ui->IN_Type3, ui->IN_Type4})
        box->setProperty("prompt", tr(ChoosePrompt));
    for (auto it = translatedFields.begin(); it != translatedFields.end();) {
        auto* field = findChild<QLineEdit*>(QString::fromStdString(it->first));
        // A text typed over it since is the user's.
        if (!field || field->text() != it->second.shown) {
            it = translatedFields.erase(it);
            continue;
        }
        it->second.shown = QCoreApplication::translate(tk86::DeviceTextContext, it->second.source);
        field->setText(it->second.shown);
        ++it;
    }
    RetranslateMenus();
    tk86::NameControls(this);
    status_->Retranslate();
    ShowPortStatus();
}

void frmMain::closeEvent(QCloseEvent* event) {
    if (oComm) Form_Unload();
    event->accept();
}

void frmMain::SetButtonState() {
    const bool open = oComm && oComm->PortOpen() != 0;
    panel_->ShowState(open);
    // The port list is rebuilt only while no port is open.
    actionRefreshPorts->setEnabled(!open);
    actionAddNetworkPort->setEnabled(!open);
    ShowPortStatus();
}

void frmMain::ConnectPortPanel() {
    connect(panel_, &tk86::PortPanel::Opened, this, &frmMain::OnPortOpened);
    connect(panel_, &tk86::PortPanel::AboutToClose, this, &frmMain::OnPortClosing);
    connect(panel_, &tk86::PortPanel::Closed, this, &frmMain::OnPortClosed);
    connect(panel_, &tk86::PortPanel::PortListFilled, this,
            [this] { status_->ShowPortHeld(panel_->WhyNoPort()); });
}

void frmMain::OnPortOpened() {
    SetButtonState();
    SetSearchEnabled(false);
}

void frmMain::OnPortClosing() {
    // What arrived before the close is still its request's reply; nothing after it is.
    SettleReply();
    Request.clear();
}

void frmMain::OnPortClosed() {
    replyDeadline->SetEnabled(false);
    SetButtonState();
    SetSearchEnabled(true);
    emit PortClosed();
}

// The line as it was opened: choices made in the panel since wait for the next open.
void frmMain::ShowPortStatus() {
    if (!panel_) return;
    status_->ShowGateway(GatewayStatus());
    status_->ShowPort(panel_->Line());
}

void frmMain::ShowStatusText(std::function<QString()> text) {
    status_->ShowText(std::move(text));
}
