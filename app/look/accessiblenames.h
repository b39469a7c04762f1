// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The names a screen reader gives the windows' controls: what each does, and for which channel or
// setting ("读取 CH1 温度", "设置 CH2 偏移值"), where its caption alone ("读取", "设置") says too
// little. One table for both windows; the names are texts of the catalogue (context
// "AccessibleName"), set again when the language changes.
class QWidget;

namespace tk86 {

// Names every child of `window` that the table knows by its objectName, in the language in use.
void NameControls(QWidget* window);

// A window made of a plain widget (the data logger's) is told to a screen reader as a window.
void InstallWindowAccessibility(const char* className);

} // namespace tk86
