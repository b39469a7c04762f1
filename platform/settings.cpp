#include "platform/settings.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

namespace tk86 {

namespace {
QString keyPath(const QString& section, const QString& key) {
    return section + QLatin1Char('/') + key;
}
} // namespace

QString GetSetting(const QString& appName, const QString& section, const QString& key,
                   const QString& defaultText) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, appName, appName);
    const QVariant v = store.value(keyPath(section, key));
    // A value edited into something that is not text (a list, say) counts as absent.
    if (!v.isValid() || !v.canConvert<QString>() || v.userType() == QMetaType::QStringList)
        return defaultText;
    return v.toString();
}

void SaveSetting(const QString& appName, const QString& section, const QString& key, const QString& text) {
    QSettings store(QSettings::IniFormat, QSettings::UserScope, appName, appName);
    store.setValue(keyPath(section, key), text);
}

QString ExecutableBaseName() {
    const QString path = QCoreApplication::applicationFilePath();
    return path.isEmpty() ? QStringLiteral("tk86") : QFileInfo(path).completeBaseName();
}

} // namespace tk86
