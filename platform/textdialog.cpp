// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/textdialog.h"

#include <QInputDialog>
#include <QLineEdit>

namespace tk86 {

namespace {
// Asks for one line of text, through the installed hook if there is one, otherwise with Qt's modal
// dialog.
TextHook& Hook() {
    static TextHook hook;
    return hook;
}
} // namespace

std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                               const QString& suggested) {
    if (Hook()) return Hook()(title, label);
    bool ok = false;
    const QString text = QInputDialog::getText(parent, title, label, QLineEdit::Normal, suggested, &ok);
    // ok tells a cancelled dialog from an accepted empty text, which is returned as a value.
    if (!ok) return std::nullopt;
    return text;
}

void SetTextHook(TextHook hook) {
    Hook() = std::move(hook);
}

} // namespace tk86
