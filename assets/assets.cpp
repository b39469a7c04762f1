// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/assets.h"

#include <QtGlobal>

// In a static library (Release builds) the resources are linked in only when something names their
// initialiser, as this does; in a shared one they register themselves as it loads, and this repeat
// is harmless.
static void InitPictures() {
    Q_INIT_RESOURCE(tk86);
#if TK86_WINDOW_FACE
    Q_INIT_RESOURCE(tk86fonts);
#endif
}

namespace tk86::Assets {

void Load() {
    static const bool loaded = (InitPictures(), true);
    (void)loaded;
}

} // namespace tk86::Assets
