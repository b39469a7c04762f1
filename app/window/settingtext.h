// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Reading the list positions kept in the settings store.
#include <QString>

namespace tk86 {

// The stored text as a whole decimal number (an optional sign and digits, surrounding blanks
// ignored). Anything else, or a number beyond 32 bits, counts as an absent value: 0.
int StoredIndex(const QString& stored);

} // namespace tk86
