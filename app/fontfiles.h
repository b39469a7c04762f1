#pragma once
// Font files are read through a stream instead of being mapped whole (see fontfiles.cpp).

namespace tk86 {

// Does nothing: a call from the font set-up keeps fontfiles.cpp, and with it the reading
// FT_New_Face, in every program that shows a window.
void ReadFontFilesUnmapped();

} // namespace tk86
