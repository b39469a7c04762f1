// SPDX-License-Identifier: GPL-3.0-or-later
// The menu bar around the fixed client area: saving the traffic log, the auto-search and the port
// list within reach, the monitor's time stamps, and the program's details.
#include "app/window/frmMain.h"

#include "app/logger/frmLogger.h"
#include "app/logger/loggerplace.h"
#include "app/look/maker.h"
#include "app/monitor/monitorbox.h"
#include "app/window/filetexts.h"
#include "app/window/portpanel.h"
#include "platform/filedialog.h"
#include "platform/messagebox.h"
#include "platform/regularfile.h"
#include "platform/settings.h"
#include "serial/cComm.h"
#include "tk86_version.h"
#include "ui_frmMain.h"

#include "app/startup/language.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QMenuBar>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

namespace {

const QString Section = QStringLiteral("Config");
const QString TimestampsKey = QStringLiteral("MonitorTimestamps");

// The menus' and actions' texts by objectName, set again when the language changes.
struct MenuText {
    const char* name;
    const char* text;
};
constexpr std::array<MenuText, 14> MenuTexts = {{
    {"menuFile", QT_TRANSLATE_NOOP("frmMain", "文件(&F)")},
    {"actionSaveLog", QT_TRANSLATE_NOOP("frmMain", "保存通信记录...")},
    {"actionSaveProfile", QT_TRANSLATE_NOOP("frmMain", "保存模块配置...")},
    {"actionApplyProfile", QT_TRANSLATE_NOOP("frmMain", "应用模块配置...")},
    {"actionQuit", QT_TRANSLATE_NOOP("frmMain", "退出")},
    {"menuTools", QT_TRANSLATE_NOOP("frmMain", "工具(&T)")},
    {"actionAutoSearch", QT_TRANSLATE_NOOP("frmMain", "自动查找")},
    {"actionRefreshPorts", QT_TRANSLATE_NOOP("frmMain", "刷新串口列表")},
    {"actionAddNetworkPort", QT_TRANSLATE_NOOP("frmMain", "添加网络端口...")},
    {"actionDataLogger", QT_TRANSLATE_NOOP("frmMain", "数据记录...")},
    {"menuOptions", QT_TRANSLATE_NOOP("frmMain", "选项(&O)")},
    {"actionTimestamps", QT_TRANSLATE_NOOP("frmMain", "监视器显示时间")},
    {"menuHelp", QT_TRANSLATE_NOOP("frmMain", "帮助(&H)")},
    {"actionAbout", QT_TRANSLATE_NOOP("frmMain", "关于")},
}};

QAction* AddAction(QMenu* menu, const char* name) {
    QAction* action = menu->addAction(QString());
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

QMenu* AddMenu(QMenuBar* bar, const char* name) {
    QMenu* menu = bar->addMenu(QString());
    menu->setObjectName(QString::fromLatin1(name));
    return menu;
}

} // namespace

void frmMain::BuildMenus() {
    QMenu* file = AddMenu(menuBar(), "menuFile");
    QAction* save = AddAction(file, "actionSaveLog");
    save->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    connect(save, &QAction::triggered, this, &frmMain::SaveLog);
    BuildProfileMenu(file);
    file->addSeparator();
    connect(AddAction(file, "actionQuit"), &QAction::triggered, this, &QWidget::close);

    QMenu* tools = AddMenu(menuBar(), "menuTools");
    actionAutoSearch = AddAction(tools, "actionAutoSearch");
    connect(actionAutoSearch, &QAction::triggered, this, &frmMain::StartAutoSearch);
    actionRefreshPorts = AddAction(tools, "actionRefreshPorts");
    connect(actionRefreshPorts, &QAction::triggered, this, &frmMain::RefreshPorts);
    BuildGatewayMenu(tools);
    connect(AddAction(tools, "actionDataLogger"), &QAction::triggered, this, &frmMain::ShowLogger);

    QMenu* options = AddMenu(menuBar(), "menuOptions");
    QAction* stamps = AddAction(options, "actionTimestamps");
    stamps->setCheckable(true);
    stamps->setChecked(tk86::GetSetting(tk86::ExecutableBaseName(), Section, TimestampsKey, QString()) ==
                       QStringLiteral("1"));
    timestamps = stamps->isChecked();
    connect(stamps, &QAction::toggled, this, &frmMain::SetTimestamps);
    BuildLanguageMenu(options);

    QMenu* help = AddMenu(menuBar(), "menuHelp");
    connect(AddAction(help, "actionAbout"), &QAction::triggered, this, &frmMain::ShowAbout);
    // The bar is as tall in English as with its Chinese texts (taller glyphs), so that the client
    // area below it keeps its place in either language.
    for (const MenuText& entry : MenuTexts)
        if (auto* menu = menuBar()->findChild<QMenu*>(QString::fromLatin1(entry.name)))
            menu->setTitle(QString::fromUtf8(entry.text));
    const int chineseHeight = menuBar()->sizeHint().height();
    RetranslateMenus();
    menuBar()->setFixedHeight(std::max(chineseHeight, menuBar()->sizeHint().height()));
}

// The menu is named in both languages and each language in itself, so that either reader finds it. A choice
// is remembered and takes effect at once: the translators change, and every window retranslates on the
// LanguageChange that follows.
void frmMain::BuildLanguageMenu(QMenu* options) {
    QMenu* menu = options->addMenu(QStringLiteral("语言 / Language"));
    menu->setObjectName(QStringLiteral("menuLanguage"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    const std::array<std::pair<tk86::Language, QAction*>, 2> choices = {{
        {tk86::Language::Chinese, AddAction(menu, "actionLanguageChinese")},
        {tk86::Language::English, AddAction(menu, "actionLanguageEnglish")},
    }};
    choices[0].second->setText(QStringLiteral("中文"));
    choices[1].second->setText(QStringLiteral("English"));
    for (const auto& [language, action] : choices) {
        action->setCheckable(true);
        action->setActionGroup(group);
        action->setChecked(language == tk86::CurrentLanguage());
        connect(action, &QAction::triggered, this, [language] {
            if (language == tk86::CurrentLanguage()) return;
            tk86::SaveLanguage(language);
            tk86::UseLanguage(language);
        });
    }
}

void frmMain::RetranslateMenus() {
    for (const MenuText& entry : MenuTexts) {
        const QString name = QString::fromLatin1(entry.name);
        if (auto* menu = menuBar()->findChild<QMenu*>(name))
            menu->setTitle(tr(entry.text));
        else if (auto* action = menuBar()->findChild<QAction*>(name))
            action->setText(tr(entry.text));
    }
}

void frmMain::SetTimestamps(bool on) {
    timestamps = on;
    tk86::SaveSetting(tk86::ExecutableBaseName(), Section, TimestampsKey,
                      on ? QStringLiteral("1") : QStringLiteral("0"));
}

void frmMain::SetSearchEnabled(bool enabled) {
    ui->Command1->setEnabled(enabled);
    actionAutoSearch->setEnabled(enabled);
    UpdateProfileActions();
}

// The monitor's whole text as it gives it (CR LF line ends), in UTF-8. QSaveFile writes beside the
// target, syncs it (fdatasync) and renames at the end, so a failed save or a power cut leaves an
// earlier file as it was.
void frmMain::SaveLog() {
    const QString path = tk86::AskSaveFileName(this, tr("保存通信记录"), QStringLiteral("tk86-log.txt"),
                                               tr("文本文件 (*.txt);;所有文件 (*)"));
    if (path.isEmpty()) return;
    // QSaveFile would put a regular file in the place of a named pipe, or of a device node that a
    // symlink leads to.
    if (const QString why = tk86::NotRegularText(tk86::CheckFile(path).kind); !why.isEmpty()) {
        tk86::ShowMessage(tr("保存失败: ") + why, tk86::MsgIcon::Information, tr("保存通信记录"), this);
        return;
    }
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
    // QIODevice's text for no reason at all, in English or in the catalogue in force (a device that
    // has met no error gives it).
    const bool unknown =
        reason.isEmpty() || reason == QStringLiteral("Unknown error") || reason == QFile().errorString();
    if (error != 0 && unknown) reason = QString::fromLocal8Bit(std::strerror(error));
    out.cancelWriting();
    tk86::ShowMessage(tr("保存失败: ") + reason, tk86::MsgIcon::Information, tr("保存通信记录"), this);
}

// Adapters plugged in after the start appear; the selection follows its device, not its place.
void frmMain::RefreshPorts() {
    panel_->Refresh();
}

void frmMain::ShowAbout() {
    const QString text =
        tr("TK86 调试软件 %1\n"
           "TK86 温度变送模块的配置与诊断工具\n\n"
           "许可证: GNU General Public License v3.0 or later\n"
           "Qt %2, libmodbus %3\n\n%4")
            .arg(QString::fromLatin1(tk86::Version), QString::fromLatin1(qVersion()),
                 QString::fromLatin1(TK86_LIBMODBUS_VERSION), QString::fromLatin1(tk86::MakerUrl));
    tk86::ShowMessage(text, tk86::MsgIcon::Information, tr("关于"), this);
}

// One logger window for the main window's life; closing it only hides it (and stops logging).
void frmMain::ShowLogger() {
    if (!logger) {
        logger = new frmLogger(*this);
        tk86::logger::PlaceLogger(logger, this, ui->Frame1);
    }
    logger->show();
    logger->raise();
    logger->activateWindow();
}
