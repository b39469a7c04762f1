// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings store: text values found by application name, section and key.
// Kept with QSettings in one INI file per application under the user's configuration folder, the
// file QSettings itself would choose: <folder>/<app>/<app>.ini, the folder being $XDG_CONFIG_HOME
// (else ~/.config).
//
// The file is read and written only when it is absent or, after following symlinks, a regular file
// (so a symlink into a repository of dotfiles works); anything else there (a named pipe, a device
// node, a folder, a socket) leaves the defaults in force, saves nothing, and is told once on
// standard error. A save that fails is told there too, once, with the reason. A save rewrites the
// file with the keys QSettings understood; when that would drop lines of a hand-edited file
// (comments, stray lines), the file as it was is first copied to <file>.bak, once a run, and told.
#include <QString>
#include <QVariant>

namespace tk86 {

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText);
// The stored value as the file holds it, text or not; invalid when the key is absent or the file
// may not be used.
QVariant GetSettingValue(const QString& appName, const QString& section, const QString& key);
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& text);

// The file that holds an application's settings.
QString SettingsFilePath(const QString& appName);
// Keeps the settings of every application under folder instead of the user's configuration folder
// (tests give each run a folder of its own); an empty folder restores the user's.
void SetSettingsFolder(const QString& folder);

// The executable's file name without its extension.
QString ExecutableBaseName();

} // namespace tk86
