// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The maker's web address, shown on the splash and, in capitals, in the main window's caption.
// The maker publishes none, so a reserved example domain stands in.
namespace tk86 {

inline constexpr char MakerUrl[] = "http://www.example.com";

} // namespace tk86
