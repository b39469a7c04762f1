// SPDX-License-Identifier: GPL-3.0-or-later
#include "tests/support/notation.h"

#include <QStringList>

namespace tests {

// Splits the string at semicolons into one entry per control, in order, dropping items that have
// neither '=' nor '#'. Whichever mark comes first decides the kind, so "a=b#c" is the text "b#c".
QList<ControlValue> ParseControls(const QString& controls) {
    QList<ControlValue> out;
    for (const QString& item : controls.split(';', Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf('=');
        const qsizetype hash = item.indexOf('#');
        ControlValue v;
        if (eq >= 0 && (hash < 0 || eq < hash)) {
            v.name = item.left(eq);
            v.isText = true;
            v.text = item.mid(eq + 1);
        } else if (hash >= 0) {
            v.name = item.left(hash);
            const QString rest = item.mid(hash + 1);
            v.withText = rest.contains('|');
            // "IN_Type1#2|K" gives 2 and drops the K; a missing number gives 0, not -1.
            v.index = rest.section('|', 0, 0).toInt();
        } else {
            continue;
        }
        out << v;
    }
    return out;
}

} // namespace tests
