/*
 * Resolves an action to the text and symbol shown for it. name first matches the action against
 * the defaults by id and stored name; a match takes its title from the chosen language's table
 * through titleKeys and title, and whatever finds no title falls back to the action's own name.
 * Both ways end in filled, which puts in the language name. Icons are looked up in a fixed table
 * with a fallback symbol.
 */
#include "QuorFeatures/assistant/fastactions/fast_action_display.h"

#include "QuorFeatures/settings/language_names.h"
#include "core/localization/localizer.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <optional>

namespace quor {

namespace FastActionDisplay {

namespace {

const QHash<QString, QString>& titleKeys() {
  static const QHash<QString, QString> keys{
      {QStringLiteral("answer"), QString::fromLatin1(kAnswerKey)},
      {QStringLiteral("explain"), QString::fromLatin1(kExplainKey)},
      {QStringLiteral("translate-my"), QString::fromLatin1(kTranslateMyKey)},
      {QStringLiteral("correct"), QString::fromLatin1(kCorrectKey)},
  };
  return keys;
}

// Takes the text by value because replace edits it in place; every occurrence is replaced.
QString filled(QString text, const QString& languageName) {
  return text.replace(FastActionRules::kMyLanguage, languageName);
}

// Only the chosen language's own table: a title missing there is not taken from English.
std::optional<QString> title(const QString& key, const QString& uiLanguage,
                             const Localizer& strings) {
  // A prefix test: "vi-VN" picks the Vietnamese table, "fr" the English one.
  const QString table = QLatin1String(uiLanguage.startsWith(QLatin1String(Localizer::kVietnamese))
                                          ? Localizer::kVietnamese
                                          : Localizer::kEnglish);
  if (!strings.hasKey(table, key)) return std::nullopt;
  QString text = strings.textIn(table, key);
  // An entry that merely repeats its key counts as missing, so the raw key is not shown as a
  // title.
  if (text == key) return std::nullopt;
  return text;
}

}  // namespace

QString targetLanguageName(const LanguageCode& code, const QString& uiLanguage) {
  return LanguageNames::capitalizedName(code, uiLanguage);
}

QString name(const FastAction& action, const QString& uiLanguage, const QString& targetLanguageName,
             const Localizer& strings) {
  const QList<FastAction>& builtIns = DefaultFastActions::all();
  const auto builtIn = std::find_if(builtIns.begin(), builtIns.end(),
                                    [&](const FastAction& a) { return a.id == action.id; });
  // The id alone is not enough: a built-in action the user has renamed keeps the new name instead
  // of the translated title.
  if (builtIn != builtIns.end() && builtIn->name == action.name) {
    const auto key = titleKeys().constFind(action.id);
    if (key != titleKeys().cend()) {
      if (auto text = title(*key, uiLanguage, strings)) {
        // The title's argument goes in first; filled then handles a placeholder left in the text.
        return filled(Localizer::substitute(*text, {targetLanguageName}), targetLanguageName);
      }
    }
  }
  return filled(action.name, targetLanguageName);
}

QString rowName(const FastAction& action, const LanguageCode& target, const QString& uiLanguage,
                const Localizer& strings) {
  return name(action, uiLanguage, targetLanguageName(target, uiLanguage), strings);
}

}  // namespace FastActionDisplay

namespace FastActionIcon {

namespace {
constexpr std::array<Entry, 10> kTable{{
    {QLatin1String("quiz"), QLatin1String("questionmark.circle")},
    {QLatin1String("lightbulb"), QLatin1String("lightbulb")},
    {QLatin1String("translate"), QLatin1String("globe")},
    {QLatin1String("spellcheck"), QLatin1String("text.badge.checkmark")},
    {QLatin1String("summarize"), QLatin1String("text.alignleft")},
    {QLatin1String("reply"), QLatin1String("arrowshape.turn.up.left")},
    {QLatin1String("chat"), QLatin1String("bubble.left")},
    {QLatin1String("edit_note"), QLatin1String("square.and.pencil")},
    {QLatin1String("school"), QLatin1String("graduationcap")},
    {QLatin1String("psychology"), QLatin1String("brain")},
}};
}  // namespace

// The span points at static storage and stays valid for the life of the program.
std::span<const Entry> table() { return kTable; }

QString systemImage(QStringView key) {
  for (const Entry& entry : kTable) {
    // Case counts: "Quiz" matches no entry and gets the fallback.
    if (key == entry.material) return entry.symbol;
  }
  return kFallbackSymbol;
}

}  // namespace FastActionIcon

}  // namespace quor
