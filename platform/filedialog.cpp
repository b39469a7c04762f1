// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filedialog.h"

#include <QFileDialog>

namespace tk86 {

namespace {
// A function-local static is built on first use, so a hook can be installed at any time, even
// before main.
SaveFileHook& Hook() {
    static SaveFileHook hook;
    return hook;
}
OpenFileHook& OpenHook() {
    static OpenFileHook hook;
    return hook;
}
} // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter) {
    // The hook gets neither parent nor filter, and its answer is returned unchanged.
    if (Hook()) return Hook()(title, suggested);
    // Qt's own dialog, the same on every desktop: the platform's native one may not exist here.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString AskAppendFileName(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter) {
    // Shares the hook of AskSaveFileName, so a test that installs one answers both and cannot tell
    // from the arguments which function asked.
    if (Hook()) return Hook()(title, suggested);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter) {
    // Has a hook of its own; one set for saving does not answer here.
    if (OpenHook()) return OpenHook()(title);
    return QFileDialog::getOpenFileName(parent, title, QString(), filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void SetOpenFileHook(OpenFileHook hook) {
    OpenHook() = std::move(hook);
}

// An empty function tests as false in the callers, which is how passing one restores the dialogs.
// The hook stays until replaced, so a test should reset it.
void SetSaveFileHook(SaveFileHook hook) {
    Hook() = std::move(hook);
}

} // namespace tk86
