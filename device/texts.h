// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Marks the texts of device/ that the window shows (the refusals, "错误", the exception names) as
// source texts of the window's translation catalogue, under the context "Device". lupdate reads
// the mark as QT_TRANSLATE_NOOP; the window translates each text when it shows it. The text itself
// stays as it is, so device/ needs no Qt.
#define TK86_TRANSLATE_NOOP(context, text) text

namespace tk86 {
inline constexpr const char* DeviceTextContext = "Device";
} // namespace tk86
