// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

#include "platform/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <optional>

namespace tk86 {

namespace {

QString& FolderOverride() {
    static QString folder;
    return folder;
}

// QSettings' own choice of the user's folder on Unix, so that existing settings are found again.
QString UserConfigFolder() {
    if (!FolderOverride().isEmpty()) return FolderOverride();
    const QByteArray env = qgetenv("XDG_CONFIG_HOME");
    if (env.isEmpty()) return QDir::homePath() + QStringLiteral("/.config");
    if (env.startsWith('/')) return QFile::decodeName(env);
    return QDir::homePath() + QLatin1Char('/') + QFile::decodeName(env);
}

QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}

// The settings file when it may be used; otherwise the reason is told once and there is none.
// QSettings also opens a lock file beside it on saving, which gets the same check.
std::optional<QString> UsableFile(const QString& appName) {
    const QString path = SettingsFilePath(appName);
    for (const QString& p : {path, path + QStringLiteral(".lock")}) {
        const QString why = SettingsFileRefusal(p);
        if (!why.isEmpty()) {
            ReportOnce(QStringLiteral("tk86: the settings file ") + why +
                       QStringLiteral(": the default settings are used and nothing is saved"));
            return std::nullopt;
        }
    }
    return path;
}

} // namespace

QString SettingsFilePath(const QString& appName) {
    return UserConfigFolder() + QLatin1Char('/') + appName + QLatin1Char('/') + appName +
           QStringLiteral(".ini");
}

void SetSettingsFolder(const QString& folder) {
    FolderOverride() = folder;
}

QVariant GetSettingValue(const QString& appName, const QString& section, const QString& key) {
    const auto path = UsableFile(appName);
    if (!path) return {};
    QSettings store(*path, QSettings::IniFormat);
    // QSettings reads an INI file's sections only when a key is asked for, and a lookup can stop
    // at a neighbouring section of a similar name ("[Config/]" before "[Config]") and miss the key;
    // asking for every key reads them all, as a save does, so a read gives what a save keeps.
    (void)store.allKeys();
    return store.value(keyPath(section, key));
}

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText) {
    const QVariant v = GetSettingValue(appName, section, key);
    // A value edited into something that is not text (a list, say) counts as absent.
    if (!v.isValid() || !v.canConvert<QString>() || v.userType() == QMetaType::QStringList)
        return defaultText;
    return v.toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& text) {
    const auto path = UsableFile(appName);
    if (!path) return;
    bool failed = false;
    {
        QSettings store(*path, QSettings::IniFormat);
        store.setValue(keyPath(section, key), text);
        store.sync();
        // QSettings keeps the first problem it met: a format error in what it read hides a write
        // that failed after it, so then the value is looked for in the file.
        if (store.status() == QSettings::AccessError)
            failed = true;
        else if (store.status() == QSettings::FormatError)
            failed = GetSettingValue(appName, section, key) != QVariant(text);
    }
    if (failed)
        ReportOnce(QStringLiteral("tk86: the settings could not be saved to ") + *path +
                   QStringLiteral(": ") + SaveFailureReason(*path));
}

QString ExecutableBaseName() {
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("tk86") : QFileInfo(path).completeBaseName();
}

} // namespace tk86
