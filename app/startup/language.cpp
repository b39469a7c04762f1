// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/startup/language.h"

#include "platform/settings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace tk86 {

namespace {

const QString Section = QStringLiteral("Config");
const QString LanguageKey = QStringLiteral("Language");

struct Translators {
    QTranslator program;
    QTranslator qt;
    Language current = Language::Chinese;
};

// Made on first use and kept until the process ends, because the application holds only pointers
// to installed translators and does not own them.
Translators& State() {
    static Translators state;
    return state;
}

} // namespace

QString LanguageCode(Language language) {
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh_CN");
}

Language StoredLanguage() {
    const QString code = GetSetting(ExecutableBaseName(), Section, LanguageKey, QString());
    return code == LanguageCode(Language::English) ? Language::English : Language::Chinese;
}

void SaveLanguage(Language language) {
    SaveSetting(ExecutableBaseName(), Section, LanguageKey, LanguageCode(language));
}

void UseLanguage(Language language) {
    Translators& state = State();
    // Both go first: Chinese loads no program catalogue, so after English the old one would
    // otherwise stay installed. On the first call neither is installed and the removals do
    // nothing.
    QCoreApplication::removeTranslator(&state.program);
    QCoreApplication::removeTranslator(&state.qt);
    // Records the choice, not the outcome: CurrentLanguage gives English even when neither
    // catalogue loads.
    state.current = language;
    const QString code = LanguageCode(language);
    if (state.qt.load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&state.qt);
    // The source texts are the Chinese ones.
    if (language == Language::English && state.program.load(QStringLiteral(":/i18n/tk86_en.qm")))
        QCoreApplication::installTranslator(&state.program);
}

Language CurrentLanguage() {
    return State().current;
}

} // namespace tk86
