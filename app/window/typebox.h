// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QComboBox;
class QString;

namespace tk86 {

// An editable combo box whose typed text never becomes a new entry: text equal to an entry selects
// that entry, any other text leaves the box without a selection (the text stays as typed).
// The box starts with startText and no selection.
void MakeChooseOnlyBox(QComboBox* box, const QString& startText);

} // namespace tk86
