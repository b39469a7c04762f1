// SPDX-License-Identifier: GPL-3.0-or-later
#include "assets/assets.h"

#include <QtGlobal>

// The resources live in a static library: naming their initialiser here keeps them linked in.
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
