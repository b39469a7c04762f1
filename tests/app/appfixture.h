/*
 * Replaces the program's process-wide clock, settings folder and message boxes for the life of one
 * fixture, so the windows under test run without real time, stored settings or dialogs that block.
 * The constructor installs the replacements before a window can exist, and the destructor closes
 * the windows before it takes them away. Only one fixture should live at a time, because the hooks
 * are shared by the whole process.
 */
#pragma once
// Shared set-up of the window tests: virtual time, a fake serial layer, a private settings store
// and captured message boxes.
#include "app/window/frmMain.h"
#include "app/window/frmMain_ui.h"
#include "platform/messagebox.h"
#include "platform/settings.h"
#include "platform/timer.h"
#include "serial/cComm.h"
#include "tests/support/fakesio.h"
#include "tests/support/manualclock.h"

#include <QComboBox>
#include <QTemporaryDir>
#include <memory>
#include <vector>

struct ShownMessage {
    QString text;
    tk86::MsgIcon icon;
    QString title;
};

class AppFixture {
public:
    AppFixture() {
        tk86::SetClock(&clock);
        tk86::SetSettingsFolder(store.path());
        tk86::SetMessageHook([this](const QString& text, tk86::MsgIcon icon, const QString& title) {
            // The message is recorded before onMessage runs, so the callback finds it as the last
            // entry.
            messages.push_back({text, icon, title});
            if (onMessage) onMessage();
        });
    }
    ~AppFixture() {
        // Windows go first: they use lib, and whatever they show or save while closing must still
        // reach the hooks.
        windows.clear();
        tk86::SetMessageHook({});
        tk86::SetSettingsFolder({});
        tk86::SetClock(nullptr);
    }
    AppFixture(const AppFixture&) = delete;
    AppFixture& operator=(const AppFixture&) = delete;

    frmMain* MakeWindow() {
        windows.push_back(std::make_unique<frmMain>(lib));
        return windows.back().get();
    }
    // A later start of the program: the old window closes first.
    frmMain* Restart() {
        if (!windows.empty()) {
            windows.back()->close();
            windows.pop_back();
        }
        return MakeWindow();
    }

    static QString Setting(const QString& key) {
        // The default marks a key that was never written, which an empty stored value would not
        // show.
        return tk86::GetSetting(tk86::ExecutableBaseName(), QStringLiteral("Config"), key,
                                QStringLiteral("<absent>"));
    }
    static void Store(const QString& key, const QString& value) {
        tk86::SaveSetting(tk86::ExecutableBaseName(), QStringLiteral("Config"), key, value);
    }

    tk86::ManualClock clock;
    // Declared after clock, whose address it takes.
    tk86::FakeSerialLib lib{&clock};
    QTemporaryDir store;
    std::vector<ShownMessage> messages;
    std::function<void()> onMessage;
    std::vector<std::unique_ptr<frmMain>> windows;
};

inline QStringList Entries(const QComboBox* box) {
    QStringList list;
    for (int i = 0; i < box->count(); ++i)
        list << box->itemText(i);
    return list;
}
