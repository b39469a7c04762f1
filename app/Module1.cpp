/*
 * Marks start-up as under way, then shows and activates the splash form.
 */
#include "app/Module1.h"

#include "app/frmSplash.h"

namespace Module1 {

void Main() {
    IsStartup = true;
    auto* splash = new frmSplash();
    splash->show();
    splash->activateWindow();
}

} // namespace Module1
