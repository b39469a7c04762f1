// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Modal message boxes with an OK button, and questions with Yes and No. Tests install a hook and see every
// box without a dialog.
#include <QString>
#include <functional>

class QWidget;

namespace tk86 {

enum class MsgIcon { None, Information };

// The title defaults to the application's name, as a plain message box has.
void ShowMessage(const QString& text, MsgIcon icon, const QString& title = QString(),
                 QWidget* parent = nullptr);

using MessageHook = std::function<void(const QString& text, MsgIcon icon, const QString& title)>;
// An empty hook goes back to real, modal boxes.
void SetMessageHook(MessageHook hook);

// A question with Yes and No; true for Yes. Tests install a hook that answers.
bool AskQuestion(const QString& text, const QString& title = QString(), QWidget* parent = nullptr);
using QuestionHook = std::function<bool(const QString& text, const QString& title)>;
// An empty hook goes back to real, modal boxes.
void SetQuestionHook(QuestionHook hook);

} // namespace tk86
