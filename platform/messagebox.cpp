// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/messagebox.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

namespace tk86 {

namespace {
MessageHook& hook() {
    static MessageHook h;
    return h;
}
QuestionHook& questionHook() {
    static QuestionHook h;
    return h;
}
} // namespace

void SetQuestionHook(QuestionHook h) {
    questionHook() = std::move(h);
}

bool AskQuestion(const QString& text, const QString& title, QWidget* parent) {
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    if (questionHook()) return questionHook()(text, caption);
    QPointer<QMessageBox> box =
        new QMessageBox(QMessageBox::Question, caption, text, QMessageBox::Yes | QMessageBox::No, parent);
    box->setDefaultButton(QMessageBox::Yes);
    const bool yes = box->exec() == QMessageBox::Yes;
    delete box.data();
    return yes;
}

void SetMessageHook(MessageHook h) {
    hook() = std::move(h);
}

void ShowMessage(const QString& text, MsgIcon icon, const QString& title, QWidget* parent) {
    const QString caption = title.isEmpty() ? QCoreApplication::applicationName() : title;
    if (hook()) {
        hook()(text, icon, caption);
        return;
    }
    // On the heap and watched: should its parent be deleted while the box runs, the box goes with
    // it once, and its loop ends.
    QPointer<QMessageBox> box =
        new QMessageBox(icon == MsgIcon::Information ? QMessageBox::Information : QMessageBox::NoIcon,
                        caption, text, QMessageBox::Ok, parent);
    box->exec();
    delete box.data();
}

} // namespace tk86
