// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
class QWidget;

namespace tk86 {

// Moves a top-level window so that it sits in the middle of its screen's available area.
void CentreOnScreen(QWidget* window);

} // namespace tk86
