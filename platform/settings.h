#pragma once
// The per-user settings store: text values found by application name, section and key.
// Kept with QSettings in an INI file under the user's configuration folder.
#include <QString>

namespace tk86 {

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText);
void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& text);

// The executable's file name without its extension.
QString ExecutableBaseName();

} // namespace tk86
