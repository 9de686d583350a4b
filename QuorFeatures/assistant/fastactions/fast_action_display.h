#pragma once

// What the user sees of a fast action: its name, with the built-in actions' titles in the
// interface language while the user keeps their stored names and "{my_language}" filled in, and
// the symbol drawn for its icon key.
//
//   const QString mine = FastActionDisplay::targetLanguageName(pair.target, u"vi"_s);  // "Tiếng
//   Việt" label = FastActionDisplay::name(action, u"vi"_s, mine, localizer); icon =
//   FastActionIcon::systemImage(action.icon);                                // "lightbulb"

#include "core/assistant/fast_action.h"
#include "core/session/languages.h"

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <span>

namespace quor {

class Localizer;

namespace FastActionDisplay {

// Title keys of the built-in actions; the translate one takes the language name as %1.
inline constexpr auto kAnswerKey = "desktop.fastAction.answer";
inline constexpr auto kExplainKey = "desktop.fastAction.explain";
inline constexpr auto kTranslateMyKey = "desktop.fastAction.translateMy %@";
inline constexpr auto kCorrectKey = "desktop.fastAction.correct";

// The language's name in the interface language, each word capitalised; the code itself when
// the locale data has no name for it.
QString targetLanguageName(const LanguageCode& code, const QString& uiLanguage);

// A built-in action that keeps its stored name shows its title from the "vi" table when
// `uiLanguage` begins with "vi", else from the "en" one; every other action shows its own name.
// Either way "{my_language}" becomes `targetLanguageName`.
QString name(const FastAction& action, const QString& uiLanguage, const QString& targetLanguageName,
             const Localizer& strings);

// name() with the target's language name.
QString rowName(const FastAction& action, const LanguageCode& target, const QString& uiLanguage,
                const Localizer& strings);

}  // namespace FastActionDisplay

namespace FastActionIcon {

struct Entry {
  QLatin1String material;  // the icon key stored in the action
  QLatin1String symbol;    // the symbol name drawn for it
};

inline constexpr QLatin1String kFallbackSymbol{"sparkles"};

// The icons an action can carry, in the order the icon picker offers them.
std::span<const Entry> table();

// The symbol of the first entry whose key equals `key` exactly; "sparkles" for any other key.
QString systemImage(QStringView key);

}  // namespace FastActionIcon

}  // namespace quor
