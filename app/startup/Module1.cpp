// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/Module1.h"

#include "app/startup/frmSplash.h"

namespace Module1 {

void Main() {
    // Set before the splash shows: its activation starts the countdown only while this is true.
    IsStartup = true;
    auto* splash = new frmSplash();
    splash->show();
    splash->activateWindow();
}

} // namespace Module1
