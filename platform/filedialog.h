// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The file dialogs the windows ask with (Qt's own, QFileDialog). Tests install a hook that answers
// instead of a modal dialog.
#include <QString>
#include <functional>

class QWidget;

namespace tk86 {

// The path the user chose to save to, or empty when the dialog was cancelled.
QString AskSaveFileName(QWidget* parent, const QString& title, const QString& suggested,
                        const QString& filter);

// The same for a file that is appended to: an existing file is not "replaced", so no such question.
QString AskAppendFileName(QWidget* parent, const QString& title, const QString& suggested,
                          const QString& filter);

// The path of an existing file the user chose to open, or empty when the dialog was cancelled.
QString AskOpenFileName(QWidget* parent, const QString& title, const QString& filter);

using SaveFileHook = std::function<QString(const QString& title, const QString& suggested)>;
// Answers both dialogs; an empty hook goes back to the real ones.
void SetSaveFileHook(SaveFileHook hook);

using OpenFileHook = std::function<QString(const QString& title)>;
// Answers the open dialog; an empty hook goes back to the real one.
void SetOpenFileHook(OpenFileHook hook);

} // namespace tk86
