// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A profile's fields one by one, named as the document names them ("channels[0].type",
// "line.baud") with their values as the document writes them ("PT100", "-0.5", "9600", "NONE"),
// for a list a person reads: what will be written, and what differs.
#include "profile/profile.h"

#include <QString>
#include <utility>
#include <vector>

namespace tk86::profile {

struct Field {
    QString name;
    QString value;
};

// In the document's order; the address only when the settings carry one. A value no document can
// hold (a code beyond its list) shows as "-".
std::vector<Field> Fields(const Settings& s);

// The value of one field of Fields(s), "-" for a field s does not have.
QString FieldValue(const Settings& s, const QString& name);

} // namespace tk86::profile
