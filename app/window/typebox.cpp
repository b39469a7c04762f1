// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/window/typebox.h"

#include <QComboBox>
#include <QLineEdit>

namespace tk86 {

void MakeChooseOnlyBox(QComboBox* box, const QString& startText) {
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setCompleter(nullptr); // no inline completion: the text is what the user typed
    box->setCurrentIndex(-1);
    box->setEditText(startText);
    QObject::connect(box, &QComboBox::editTextChanged, box, [box](const QString& text) {
        const int match = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (match == box->currentIndex()) return;
        if (match >= 0) {
            box->setCurrentIndex(match);
            return;
        }
        // Dropping the selection empties the edit field; put the typed text back.
        QLineEdit* edit = box->lineEdit();
        const int caret = edit->cursorPosition();
        box->setCurrentIndex(-1);
        edit->setText(text);
        edit->setCursorPosition(caret);
    });
}

} // namespace tk86
