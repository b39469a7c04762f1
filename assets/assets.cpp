#include "assets/assets.h"

#include <QtGlobal>

// The resources live in a static library: naming their initialiser here keeps them linked in.
static void InitPictures() {
    Q_INIT_RESOURCE(tk86);
    Q_INIT_RESOURCE(tk86fonts);
}

namespace tk86::Assets {

void Load() {
    static const bool loaded = (InitPictures(), true);
    (void)loaded;
}

} // namespace tk86::Assets
