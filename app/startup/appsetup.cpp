// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/appsetup.h"

#include "app/look/windowicon.h"
#include "app/look/winfonts.h"
#include "app/startup/language.h"
#include "assets/assets.h"

#include <QApplication>
#include <QThreadPool>

namespace tk86 {

void SetUpApplication() {
    Assets::Load();
    UseSongAsDefaultFont();
    UseLanguage(StoredLanguage());
    QApplication::setWindowIcon(WindowIcon());
    // Qt's raster painter hands large fills to the global thread pool, one thread per core, and
    // every thread keeps its stack and allocator arena for the rest of the run. These windows are
    // small: one helper thread paints them as fast, for a fraction of the memory.
    QThreadPool::globalInstance()->setMaxThreadCount(1);
}

} // namespace tk86
