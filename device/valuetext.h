// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a value in tenths of a degree is written, by the window, the logger's CSV and tk86-cli alike.
#include <string>

namespace tk86 {

// Tenths of a degree as the shortest decimal text: 253 -> "25.3", 250 -> "25", -5 -> "-0.5".
// Built from the integer, never through the locale.
std::string TenthsText(int tenths);

} // namespace tk86
