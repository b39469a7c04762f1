// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/portpanel.h"

#include "app/window/portentry.h"
#include "app/window/settingtext.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "serial/cComm.h"
#include "serial/openfailure.h"
#include "serial/portmap.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPushButton>
#include <utility>
#include <vector>

namespace tk86 {

namespace {

const QString Section = QStringLiteral("Config");
const QString ComPortKey = QStringLiteral("ComPort");
const QString BaudrateKey = QStringLiteral("Baudrate");
const QString StopBitKey = QStringLiteral("StopBit");
const QString ParityKey = QStringLiteral("Parity");

// The panel's texts keep the main window's catalogue context.
QString Tr(const char* text) {
    return QCoreApplication::translate("frmMain", text);
}

QString ReadSetting(const QString& key) {
    return GetSetting(ExecutableBaseName(), Section, key, QStringLiteral("0"));
}

void SaveIndex(const QString& key, int index) {
    SaveSetting(ExecutableBaseName(), Section, key, QString::number(index));
}

// Index `index` when the list has it, else no selection.
void SelectIfListed(QComboBox* list, int index) {
    list->setCurrentIndex(index >= 0 && index < list->count() ? index : -1);
}

// The first device of the port map that another program holds, told as standard error tells it.
std::function<QString()> HeldPort() {
    // Port numbers start at 1 and run up to and including Count(). The result holds copies of the
    // port, path and holder, so it can be called after the map has been refreshed, and it builds
    // its text at each call. An empty function means that no holder was found.
    const PortMap& map = PortMap::Instance();
    for (int port = 1; port <= map.Count(); ++port) {
        const QString path = map.Path(port);
        if (path.isEmpty()) continue;
        if (const auto holder = LockHolder(path, DefaultLockDirs()))
            return
                [port, path, holder = *holder] { return PortHeldText(port, path, holder.name, holder.pid); };
    }
    return {};
}

} // namespace

// The window is the QObject parent, so it deletes the panel along with itself.
PortPanel::PortPanel(const Controls& controls, cComm& comm, QWidget* window)
    : QObject(window), ui_(controls), comm_(comm), window_(window) {
    connect(ui_.open, &QPushButton::clicked, this, &PortPanel::Open);
    connect(ui_.close, &QPushButton::clicked, this, &PortPanel::Close);
}

// Sets the defaults that RestoreLine keeps when a stored index is out of range, so it has to run
// before RestoreLine; run afterwards, it would overwrite the restored choices.
void PortPanel::SelectFirstLineChoices() {
    ui_.stopBits->setCurrentIndex(0);
    ui_.parity->setCurrentIndex(0);
}

// PortListFilled is emitted on both paths, after whyNoPort_ has been settled. When no port is
// found the list keeps its former entries, since it is cleared only once there is something to put
// in it.
void PortPanel::FillPortList() {
    std::vector<std::int32_t> ports;
    const std::int32_t found = comm_.GetComPortList(ports);
    // Reset first, so that the reason from an earlier empty search does not outlast a successful
    // one.
    whyNoPort_ = {};
    if (found <= 0) {
        // Asked before the box, so that the box waits with the status bar already saying why.
        whyNoPort_ = HeldPort();
        emit PortListFilled();
        ShowMessage(Tr(QT_TRANSLATE_NOOP("frmMain", "未发现串口!")), MsgIcon::Information,
                    Tr(QT_TRANSLATE_NOOP("frmMain", "警告")));
        return;
    }
    ui_.ports->clear();
    for (std::int32_t i = 0; i < found && i < static_cast<std::int32_t>(ports.size()); ++i) {
        ui_.ports->addItem(PortEntryText(ports[i]));
        // Index i matches the entry just added only because the list was cleared before the loop.
        ui_.ports->setItemData(i, PortEntryTooltip(ports[i]), Qt::ToolTipRole);
    }
    // What is stored is a position in the list, not a port number: with COM1 and COM3 listed, 1
    // selects COM3, and 5 selects nothing.
    SelectIfListed(ui_.ports, StoredIndex(ReadSetting(ComPortKey)));
    emit PortListFilled();
}

void PortPanel::RestoreLine() {
    SelectIfListed(ui_.rates, StoredIndex(ReadSetting(BaudrateKey)));
    // The line's stop bits and parity too; a stored value the list lacks leaves the default.
    for (auto [list, key] : {std::pair{ui_.stopBits, StopBitKey}, std::pair{ui_.parity, ParityKey}}) {
        const int index = StoredIndex(ReadSetting(key));
        if (index >= 0 && index < list->count()) list->setCurrentIndex(index);
    }
}

void PortPanel::ShowState(bool open) {
    ui_.ports->setEnabled(!open);
    ui_.open->setEnabled(!open);
    ui_.close->setEnabled(open);
}

// Each early return leaves the port, the settings and the remembered line untouched and emits
// nothing.
void PortPanel::Open() {
    if (ui_.ports->currentText().isEmpty()) return;
    // Without a rate there is nothing to open with, and nothing worth saving.
    if (ui_.rates->currentIndex() < 0) return;
    const auto port = PortNumberOf(ui_.ports->currentText());
    if (!port) return;
    const int rate = ui_.rates->currentText().toInt();
    comm_.OpenComm(*port, rate, ui_.stopBits->currentIndex(), ui_.parity->currentIndex());
    // The line is remembered as it was at opening, because the rate, stop bits and parity boxes
    // stay enabled in ShowState and may be changed while the port is open. Line() reports these
    // copies.
    openRate_ = rate;
    openStop_ = ui_.stopBits->currentIndex();
    openParity_ = ui_.parity->currentIndex();
    SaveIndex(ComPortKey, ui_.ports->currentIndex());
    SaveIndex(BaudrateKey, ui_.rates->currentIndex());
    SaveIndex(StopBitKey, ui_.stopBits->currentIndex());
    SaveIndex(ParityKey, ui_.parity->currentIndex());
    // Emitted once the attempt is over, whatever came of it; Line().open tells whether the port is
    // open.
    emit Opened();
}

// AboutToClose comes before CloseComm so that directly connected slots can finish their work while
// the port is still as it was; Closed follows when CloseComm has returned.
void PortPanel::Close() {
    emit AboutToClose();
    comm_.CloseComm();
    emit Closed();
}

PortLine PortPanel::Line() const {
    PortLine line;
    line.open = comm_.PortOpen() != 0;
    // For a closed port the other fields keep their defaults, and the remembered rate, stop bits
    // and parity are not reported.
    if (!line.open) return line;
    line.port = comm_.Settings().PortNo;
    line.path = PortMap::Instance().Path(line.port);
    line.rate = openRate_;
    line.stopIndex = openStop_;
    line.parityIndex = openParity_;
    return line;
}

// Keeps the selection on the same device by its path, since a new map may number devices
// differently: if the selected COM2 comes back as COM1, COM1 gets selected.
void PortPanel::Refresh() {
    // Line() finds an open port's path by its number, so renumbering the map under an open port
    // could make it name another device.
    if (comm_.PortOpen() != 0) return;
    const auto selected = PortNumberOf(ui_.ports->currentText());
    // The path must be read before PortMap::Refresh, while the selected number still belongs to
    // the old map.
    const QString path = selected ? PortMap::Instance().Path(*selected) : QString();
    PortMap::Refresh();
    FillPortList();
    if (path.isEmpty()) return;
    const int port = PortMap::Instance().PortOf(path);
    // A port of 0 counts as not found; the selection FillPortList made then stands.
    const int at = port ? ui_.ports->findText(PortEntryText(port), Qt::MatchExactly) : -1;
    if (at >= 0) ui_.ports->setCurrentIndex(at);
}

} // namespace tk86
