// SPDX-License-Identifier: GPL-3.0-or-later
// Gateways: port entries "tcp://HOST:PORT" that reach a module through a serial device server. The
// menu entry 工具 -> 添加网络端口... adds one to the port list and remembers it (setting
// "Config"/"NetworkPorts", the entries separated by spaces); the status bar shows how the open
// gateway's connection stands instead of the line settings, which the gateway holds.
#include "app/window/frmMain.h"

#include "app/window/gatewaytext.h"
#include "app/window/portentry.h"
#include "app/window/portpanel.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/textdialog.h"
#include "serial/cComm.h"
#include "serial/netport.h"
#include "serial/portlinks.h"
#include "serial/portmap.h"
#include "ui_frmMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>

namespace {

const QString Section = QStringLiteral("Config");
const QString NetworkPortsKey = QStringLiteral("NetworkPorts");

QStringList StoredNetworkPorts() {
    return tk86::NetworkPortsFromSetting(
        tk86::GetSetting(tk86::ExecutableBaseName(), Section, NetworkPortsKey, QString()));
}

} // namespace

// The gateways remembered, after the other ports of the port map; nothing connects to them here.
void frmMain::LoadNetworkPorts() {
    tk86::PortMap::SetNetworkPorts(StoredNetworkPorts());
}

void frmMain::BuildGatewayMenu(QMenu* tools) {
    actionAddNetworkPort = tools->addAction(QString());
    actionAddNetworkPort->setObjectName(QStringLiteral("actionAddNetworkPort"));
    connect(actionAddNetworkPort, &QAction::triggered, this, &frmMain::AddNetworkPort);
    // The open gateway's connection is shown as it changes: made, refused, timed out, lost.
    connect(&tk86::PortLinkStates(), &tk86::PortLinks::Changed, this, [this](int port) {
        if (oComm && oComm->PortOpen() != 0 && oComm->Settings().PortNo == port) ShowPortStatus();
    });
}

// Asks for HOST:PORT, adds it to the port list (once) and selects it. Only while no port is open: the
// list is rebuilt.
void frmMain::AddNetworkPort() {
    if (oComm->PortOpen() != 0) return;
    const auto text = tk86::AskText(this, tr("添加网络端口"), tr("网关的地址和端口 (RTU over TCP):"),
                                    QStringLiteral("tcp://"));
    if (!text) return;
    const auto entry = tk86::NetworkPortFromInput(*text);
    if (!entry) {
        tk86::ShowMessage(tr("不是网关地址: %1\n请输入 主机:端口, 如 192.168.1.10:4001").arg(text->trimmed()),
                          tk86::MsgIcon::Information, tr("添加网络端口"), this);
        return;
    }
    QStringList entries = StoredNetworkPorts();
    if (!entries.contains(*entry)) {
        entries << *entry;
        tk86::SaveSetting(tk86::ExecutableBaseName(), Section, NetworkPortsKey,
                          tk86::NetworkPortsSetting(entries));
    }
    tk86::PortMap::SetNetworkPorts(entries);
    panel_->FillPortList();
    const int port = tk86::PortMap::Instance().PortOf(*entry);
    const int at = port ? ui->ComboPort->findText(tk86::PortEntryText(port), Qt::MatchExactly) : -1;
    if (at >= 0) ui->ComboPort->setCurrentIndex(at);
}

// For an open gateway: its address and connection, for the port's part of the status bar (which
// also says that the gateway holds the line settings). Empty for any other port.
std::function<QString()> frmMain::GatewayStatus() const {
    const bool open = oComm && oComm->PortOpen() != 0;
    const int port = open ? oComm->Settings().PortNo : 0;
    const QString path = tk86::PortMap::Instance().Path(port);
    if (!open || !tk86::IsNetworkPort(path)) return {};
    return [port, path] { return tk86::GatewayStatusText(port, path, tk86::PortLinkStates().State(port)); };
}
