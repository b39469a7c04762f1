// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's language: Chinese (the source texts, as the module's users know them) or English
// (the catalogue i18n/tk86_en.ts, compiled into the program). The choice is the setting
// "Config"/"Language" ("zh_CN" or "en"); Chinese when nothing is stored, whatever the system locale.
// Using a language installs its translators, and Qt then sends every widget a LanguageChange event,
// so open windows retranslate themselves at once.
#include <QString>

namespace tk86 {

enum class Language { Chinese, English };

// "zh_CN" or "en", as stored.
QString LanguageCode(Language language);
// The stored language; anything else than "en" is Chinese.
Language StoredLanguage();
void SaveLanguage(Language language);

// Installs the program's catalogue and Qt's own texts (qtbase_<code>.qm, where the system has it) for
// the language, in place of those of the language before; Chinese needs no catalogue of the program.
void UseLanguage(Language language);
Language CurrentLanguage();

} // namespace tk86
