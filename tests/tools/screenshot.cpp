// SPDX-License-Identifier: GPL-3.0-or-later
// Makes the README's picture: the main window after a few reads from the module on COM1.
// scripts/screenshot runs it offscreen with TK86_PORTS naming a tk86-sim device; --language en
// shows the window in English.
#include "app/look/winfonts.h"
#include "app/startup/language.h"
#include "app/window/frmMain.h"
#include "assets/assets.h"
#include "platform/messagebox.h"
#include "platform/settings.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <cstring>

namespace {

void Click(frmMain& w, const char* name) {
    if (auto* b = w.findChild<QPushButton*>(QLatin1String(name))) b->click();
}

// Lets the window work (polls, quiet gap, reply timer) until the field shows something.
bool WaitFor(frmMain& w, const char* field, int timeoutMs) {
    auto* edit = w.findChild<QLineEdit*>(QLatin1String(field));
    QElapsedTimer since;
    since.start();
    while (since.elapsed() < timeoutMs) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        if (edit && !edit->text().trimmed().isEmpty()) return true;
        QThread::msleep(5);
    }
    return false;
}

} // namespace

int main(int argc, char** argv) {
    const bool english =
        argc == 4 && std::strcmp(argv[1], "--language") == 0 && std::strcmp(argv[2], "en") == 0;
    if (argc != 2 && !english) {
        std::fprintf(stderr, "usage: %s [--language en] OUTPUT.png\n", argv[0]);
        return 2;
    }
    const char* output = argv[argc - 1];
    QApplication app(argc, argv);
    tk86::Assets::Load();
    tk86::InstallFontSubstitutes();
    tk86::UseLanguage(english ? tk86::Language::English : tk86::Language::Chinese);
    // Never touch the user's own stored port and rate.
    QTemporaryDir store;
    tk86::SetSettingsFolder(store.path());
    tk86::SetMessageHook([](const QString& text, tk86::MsgIcon, const QString&) {
        std::fprintf(stderr, "screenshot: message box: %s\n", text.toUtf8().constData());
    });

    frmMain w;
    w.show();
    w.findChild<QComboBox*>(QStringLiteral("ComboPort"))->setCurrentText(QStringLiteral("COM1"));
    w.findChild<QComboBox*>(QStringLiteral("Combt"))->setCurrentText(QStringLiteral("9600"));
    w.findChild<QLineEdit*>(QStringLiteral("Slaveaddr"))->setText(QStringLiteral("1"));
    Click(w, "cmdOpenPort");
    const struct {
        const char* button;
        const char* field;
    } reads[] = {{"Command12", "CH4"},
                 {"Command37", "device_Temp"},
                 {"Command29", "random_ID"},
                 {"Command22", "just4"}};
    for (const auto& r : reads) {
        Click(w, r.button);
        if (!WaitFor(w, r.field, 5000)) {
            std::fprintf(stderr, "screenshot: no reply for %s\n", r.button);
            return 1;
        }
    }
    if (!w.grab().save(QString::fromLocal8Bit(output))) {
        std::fprintf(stderr, "screenshot: cannot write %s\n", output);
        return 1;
    }
    w.close();
    return 0;
}
