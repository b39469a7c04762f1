// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The keys of a JSON text's objects as written, which a parsed document no longer shows: QJsonObject
// keeps one value per key, the last, so a key given twice would be resolved silently (a reader sees
// the first value, a program the second).
#include <QByteArray>
#include <QString>

namespace tk86::profile {

struct KeyScan {
    QString duplicate;  // the first key given twice within one object, as a field ("line.baud")
    qsizetype keys = 0; // every key of every object, duplicates included
};
// For a text that QJsonDocument has parsed without error; any other text gives some result, safely.
KeyScan ScanKeys(const QByteArray& json);

// A key as a field's name shows it: as it is, or quoted when empty or not a plain word ("", "a b").
QString ShownKey(const QString& key);

} // namespace tk86::profile
