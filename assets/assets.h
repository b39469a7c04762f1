// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Resource paths of the pictures rendered from this folder's SVG files at build time, and of the
// window fonts cut from the system's CJK serif font.
namespace tk86::Assets {

inline constexpr char Icon24[] = ":/tk86/icon-24.png";
inline constexpr char Icon48[] = ":/tk86/icon-48.png";
inline constexpr char Icon256[] = ":/tk86/icon-256.png";
inline constexpr char Splash[] = ":/tk86/splash.png";
// The window font, family "TK86 Song": the glyphs of the program's texts, stored uncompressed.
inline constexpr char SongRegular[] = ":/tk86/fonts/song-regular.otf";
inline constexpr char SongBold[] = ":/tk86/fonts/song-bold.otf";

// Registers the pictures and fonts with the resource system: once, at the program's set-up
// (SetUpApplication), before any window is made. Safe to repeat.
void Load();

} // namespace tk86::Assets
