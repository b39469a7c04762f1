// SPDX-License-Identifier: GPL-3.0-or-later
#include "device/valuetext.h"

#include <cstdlib>

namespace tk86 {

std::string TenthsText(int tenths) {
    const long v = tenths;
    const long mag = std::labs(v);
    // The sign is written separately because the division loses it: -5 gives "-", then "0", then
    // ".5".
    std::string out = v < 0 ? "-" : "";
    out += std::to_string(mag / 10);
    if (mag % 10 != 0) {
        out += '.';
        out += static_cast<char>('0' + mag % 10);
    }
    return out;
}

} // namespace tk86
