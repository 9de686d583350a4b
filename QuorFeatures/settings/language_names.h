#pragma once

// How languages are shown to the user: a language's name in the display language and in itself,
// the order of a language list by name, and the search over it. Locale-aware through ICU.

#include "core/session/languages.h"

#include <QList>
#include <QString>

namespace quor::LanguageNames {

// The display locale of the running application (QLocale's default, e.g. "en_US").
QString currentLocale();
// Makes the interface language (such as "vi") the default locale, so that languages are named,
// and lists sorted, in it; a system locale of that language stays, with its region. As an
// override of the system's languages does, for the launch that reads it.
void followInterfaceLanguage(const QString& language);

// The language's name in `displayLocale`; the code itself when the locale data has none.
QString localizedName(const LanguageCode& code, const QString& displayLocale = currentLocale());
// The localized name with each word's first letter upper-cased and the rest lower-cased by the
// display locale's rules ("Tiếng Việt", "Chinese (Traditional)"): how fast actions and the
// transcript rows' actions name the user's language.
QString capitalizedName(const LanguageCode& code, const QString& displayLocale = currentLocale());
// The language's name in itself, its first character upper-cased by that language's rules.
QString nativeName(const LanguageCode& code);

// By localized name (case ignored, digit runs by value); equal names by code.
void sortByName(QList<LanguageCode>& codes, const QString& displayLocale = currentLocale());
// The codes whose localized name, native name or code contains `query`, ignoring case and
// diacritics: first those where it starts the code or a word of either name ("ja" finds
// Japanese before Azerbaijani), then the others, each in their order. An empty query keeps
// every code; blanks are not trimmed.
QList<LanguageCode> filter(const QString& query, const QList<LanguageCode>& codes,
                           const QString& displayLocale = currentLocale());

// Whether `text` contains `query`, ignoring case and diacritics.
bool containsFolded(const QString& text, const QString& query);

}  // namespace quor::LanguageNames
