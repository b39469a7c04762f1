// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the data logger window opens: where the user last left it, at the size they gave it (kept
// within the screen), else beside the main window, clear of its port panel. Its place and size are
// settings: "LoggerPosition" and "LoggerSize" in "Config", "x,y" and "width,height".
class QWidget;

namespace tk86::logger {

// Before the logger window is first shown. `keepClear` is the part of the main window that it
// must not cover.
void PlaceLogger(QWidget* logger, const QWidget* main, const QWidget* keepClear);
// Remembers where the logger window is and how large.
void RememberPlace(const QWidget* logger);

} // namespace tk86::logger
