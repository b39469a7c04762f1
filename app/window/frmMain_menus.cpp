// The menu bar around the fixed client area: saving the traffic log, the auto-search and the port
// list within reach, the monitor's time stamps, and the program's details.
#include "app/window/frmMain.h"

#include "app/logger/frmLogger.h"
#include "app/look/maker.h"
#include "app/monitor/monitorbox.h"
#include "app/window/portentry.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "serial/cComm.h"
#include "serial/portmap.h"
#include "tk86_version.h"
#include "ui_frmMain.h"

#include <QAction>
#include <QMenuBar>
#include <QSaveFile>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const QString Section = QStringLiteral("Config");
const QString TimestampsKey = QStringLiteral("MonitorTimestamps");

QAction* AddAction(QMenu* menu, const QString& text, const char* name) {
    QAction* action = menu->addAction(text);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

void frmMain::BuildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    QAction* save = AddAction(file, QStringLiteral("保存通信记录..."), "actionSaveLog");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &frmMain::SaveLog);
    file->addSeparator();
    connect(AddAction(file, QStringLiteral("退出"), "actionQuit"), &QAction::triggered, this,
            &QWidget::close);

    QMenu* tools = menuBar()->addMenu(QStringLiteral("工具(&T)"));
    actionAutoSearch = AddAction(tools, QStringLiteral("自动查找"), "actionAutoSearch");
    connect(actionAutoSearch, &QAction::triggered, this, &frmMain::StartAutoSearch);
    actionRefreshPorts = AddAction(tools, QStringLiteral("刷新串口列表"), "actionRefreshPorts");
    connect(actionRefreshPorts, &QAction::triggered, this, &frmMain::RefreshPorts);
    connect(AddAction(tools, QStringLiteral("数据记录..."), "actionDataLogger"), &QAction::triggered, this,
            &frmMain::ShowLogger);

    QMenu* options = menuBar()->addMenu(QStringLiteral("选项(&O)"));
    QAction* stamps = AddAction(options, QStringLiteral("监视器显示时间"), "actionTimestamps");
    stamps->setCheckable(true);
    stamps->setChecked(tk86::GetSetting(tk86::ExecutableBaseName(), Section, TimestampsKey, QString()) ==
                       QStringLiteral("1"));
    timestamps = stamps->isChecked();
    connect(stamps, &QAction::toggled, this, &frmMain::SetTimestamps);

    QMenu* help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    connect(AddAction(help, QStringLiteral("关于"), "actionAbout"), &QAction::triggered, this,
            &frmMain::ShowAbout);
}

void frmMain::SetTimestamps(bool on) {
    timestamps = on;
    tk86::SaveSetting(tk86::ExecutableBaseName(), Section, TimestampsKey,
                      on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmMain::SetSearchEnabled(bool enabled) {
    ui->Command1->setEnabled(enabled);
    actionAutoSearch->setEnabled(enabled);
}

// The monitor's whole text as it gives it (CR LF line ends), in UTF-8. QSaveFile writes beside the
// target and renames at the end, so a failed save leaves an earlier file as it was.
void frmMain::SaveLog() {
    const QString path =
        tk86::AskSaveFileName(this, QStringLiteral("保存通信记录"), QStringLiteral("tk86-log.txt"),
                              QStringLiteral("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    QSaveFile out(path);
    const QByteArray data = MonitorText().toUtf8();
    // The flush is checked before the commit: after a short write (a full disk, a file size limit)
    // QSaveFile's commit alone can still put the cut file in place.
    bool ok = out.open(QIODevice::WriteOnly) && out.write(data) == data.size();
    int error = errno;
    ok = ok && out.flush();
    if (!ok) error = errno;
    if (ok && out.commit()) return;
    QString reason = out.errorString();
    if (error != 0 && (reason.isEmpty() || reason == QStringLiteral("Unknown error")))
        reason = QString::fromLocal8Bit(std::strerror(error));
    out.cancelWriting();
    tk86::ShowMessage(QStringLiteral("保存失败: ") + reason, tk86::MsgIcon::Information,
                      QStringLiteral("保存通信记录"), this);
}

// Adapters plugged in after the start appear; the selection follows its device, not its place.
void frmMain::RefreshPorts() {
    if (oComm->PortOpen() != 0) return;
    const auto selected = tk86::PortNumberOf(ui->ComboPort->currentText());
    const QString path = selected ? tk86::PortMap::Instance().Path(*selected) : QString();
    tk86::PortMap::Refresh();
    FillPortList();
    if (path.isEmpty()) return;
    const int port = tk86::PortMap::Instance().PortOf(path);
    const int at = port ? ui->ComboPort->findText(tk86::PortEntryText(port), Qt::MatchExactly) : -1;
    if (at >= 0) ui->ComboPort->setCurrentIndex(at);
}

void frmMain::ShowAbout() {
    const QString text =
        QStringLiteral("TK86 调试软件 %1\n"
                       "TK86 温度变送模块的配置与诊断工具\n\n"
                       "许可证: GNU General Public License v3.0 or later\n"
                       "Qt %2, libmodbus %3\n\n%4")
            .arg(QString::fromLatin1(tk86::Version), QString::fromLatin1(qVersion()),
                 QString::fromLatin1(TK86_LIBMODBUS_VERSION), QString::fromLatin1(tk86::MakerUrl));
    tk86::ShowMessage(text, tk86::MsgIcon::Information, QStringLiteral("关于"), this);
}

// One logger window for the main window's life; closing it only hides it (and stops logging).
void frmMain::ShowLogger() {
    if (!logger) logger = new frmLogger(*this);
    logger->show();
    logger->raise();
    logger->activateWindow();
}
