// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/settings.h"

#include "platform/regularfile.h"
#include "platform/settingsfile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>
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

// Whether writing the file again loses some of its lines: QSettings keeps only the keys it
// understood, so comments (";" anywhere, "#" first, as people write them), lines without "=" and
// unclosed [sections] go. A line of a value merely written differently ("a = 1" as "a=1") stays.
bool SaveDropsLines(const QByteArray& text) {
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty()) continue;
        if (line.contains(';') || line.startsWith('#')) return true;
        if (line.startsWith('[') ? !line.endsWith(']') : !line.contains('=')) return true;
    }
    return false;
}

// Before the first save of this run into a file that a save would cut down, a copy of the file as
// it was goes beside it (<file>.bak), and standard error says so.
void KeepCopyBeforeFirstSave(const QString& path) {
    static QSet<QString> checked;
    if (checked.contains(path)) return;
    checked.insert(path);
    const DocumentRead read = ReadDocument(path, 16 * MaxDocumentBytes);
    if (!read.data || !SaveDropsLines(*read.data)) return;
    const QString copy = path + QStringLiteral(".bak");
    QString why = NotRegularReason(copy);
    if (why.isEmpty()) {
        QSaveFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(*read.data) != read.data->size() || !out.commit())
            why = out.errorString();
    } else {
        why = copy + QLatin1Char(' ') + why;
    }
    ReportOnce(why.isEmpty() ? QStringLiteral("tk86: the settings file ") + path +
                                   QStringLiteral(" holds lines that a save does not keep (comments, lines "
                                                  "without \"=\"): the file as it was is kept in ") +
                                   copy
                             : QStringLiteral("tk86: the settings file ") + path +
                                   QStringLiteral(" holds lines that a save does not keep, and no copy "
                                                  "could be made (") +
                                   why + QStringLiteral("): they are lost"));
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
    KeepCopyBeforeFirstSave(*path);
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
