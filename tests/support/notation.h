// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The tests' notation for the contents of controls: "Slaveaddr=1;just1=0.5;bt#5" types 1 into
// Slaveaddr and 0.5 into just1 and selects position 5 of bt (-1: no selection). A list read back as
// "IN_Type1#2|K" also names the text it shows.
#include <QList>
#include <QString>

namespace tests {

struct ControlValue {
    QString name;
    bool isText = false; // '=': a text; '#': a list position
    QString text;
    int index = -1;
    bool withText = false; // "#n|": the list's text is asked for too
};

QList<ControlValue> ParseControls(const QString& controls);

} // namespace tests
