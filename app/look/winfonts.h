// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The windows' typeface 宋体 and the per-control font tables.
#include <QFont>
#include <span>

class QWidget;

namespace tk86 {

// 宋体 maps to SimSun where it exists and elsewhere to the program's window font (the Noto serif
// glyphs of its own texts, when the build has it) and then the Noto CJK fonts, so every text is
// drawn in one matching family. Safe to call more than once.
void InstallFontSubstitutes();

// The family name of the window font.
QString WindowFace();
// False in a build without the window font (TK86_WINDOW_FACE off, or its inputs missing).
bool HasWindowFont();

// 宋体, at the size the platform gives, is also the font of whatever names no font of its own
// (the splash's band, message boxes, tooltips, menus), as on the Chinese systems the tool comes
// from. Call once the application object exists.
void UseSongAsDefaultFont();

QFont SongFont(double pointSize, bool bold = false);

struct FontSetting {
    const char* name; // objectName of the control
    double pointSize;
    bool bold;
};

// Gives the form and every control on it (directly or inside a frame) 宋体 at formPointSize, then
// the fonts the table names. Controls in a frame do not take the frame's font.
void ApplyFonts(QWidget* form, double formPointSize, std::span<const FontSetting> table);

} // namespace tk86
