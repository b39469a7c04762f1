// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/filedialog.h"

#include <QFileDialog>

namespace tk86 {

namespace {
SaveFileHook& Hook() {
    static SaveFileHook hook;
    return hook;
}
SaveFileHook& OpenHook() {
    static SaveFileHook hook;
    return hook;
}
} // namespace

QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter) {
    if (Hook()) return Hook()(title, suggested);
    // Qt's own dialog, the same on every desktop: the platform's native one may not exist here.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

QString AskAppendFileName(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter) {
    if (Hook()) return Hook()(title, suggested);
    return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog | QFileDialog::DontConfirmOverwrite);
}

void SetSaveFileHook(SaveFileHook hook) {
    Hook() = std::move(hook);
}

QString AskOpenFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter) {
    if (OpenHook()) return OpenHook()(title, suggested);
    return QFileDialog::getOpenFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontUseNativeDialog);
}

void SetOpenFileHook(SaveFileHook hook) {
    OpenHook() = std::move(hook);
}

} // namespace tk86
