// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program sets up once its application object exists, before its first window.

namespace tk86 {

// 宋体 as the default font, the program's icon, and one painting thread.
void SetUpApplication();

} // namespace tk86
