// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The one-line question the windows ask with (Qt's QInputDialog). Tests install a hook that answers
// instead of a modal dialog.
#include <QString>
#include <functional>
#include <optional>

class QWidget;

namespace tk86 {

// The text the user gave, or nothing when the dialog was cancelled.
std::optional<QString> AskText(QWidget* parent, const QString& title, const QString& label,
                               const QString& suggested);

using TextHook = std::function<std::optional<QString>(const QString& title, const QString& label)>;
// Answers the dialog; an empty hook goes back to the real one.
void SetTextHook(TextHook hook);

} // namespace tk86
