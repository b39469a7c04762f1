// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A frame travels as one zero-based array of unsigned 8-bit values.
#include <cstdint>
#include <vector>

namespace tk86 {
using ByteArray = std::vector<std::uint8_t>;
}
