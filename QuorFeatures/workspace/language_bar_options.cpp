/*
 * Builds the option lists for both language menus and converts between option ids and source
 * languages. sourceOptions puts the automatic entry ahead of the list from targetOptions, and both
 * id conversions rely on the same kAutoID.
 */
#include "language_bar_options.h"

#include "QuorFeatures/settings/language_names.h"

#include <QSet>

namespace quor::LanguageBar {

QList<LanguageCode> languageCodes(const QList<LanguageCode>& recent,
                                  const QList<LanguageCode>& catalog,
                                  const QString& displayLocale) {
  // Sorting works on a copy because the catalogue is passed in as const.
  QList<LanguageCode> byName = catalog;
  LanguageNames::sortByName(byName, displayLocale);
  const QList<LanguageCode>& sorted = byName;
  QList<LanguageCode> out;
  QSet<QString> seen;
  // The first occurrence wins, so the recent list has to come first. Recent {de, en} with a sorted
  // catalogue {en, fr, de} gives {de, en, fr}. A recent code that is not in the catalogue is kept
  // too.
  for (const auto* list : {&recent, &sorted}) {
    for (const auto& code : *list) {
      if (seen.contains(code.rawValue)) continue;
      seen.insert(code.rawValue);
      out.append(code);
    }
  }
  return out;
}

QList<design::IceSelectOption> targetOptions(const QList<LanguageCode>& codes,
                                             const QString& displayLocale) {
  QList<design::IceSelectOption> out;
  out.reserve(codes.size());
  for (const auto& code : codes) {
    out.append({code.rawValue, LanguageNames::localizedName(code, displayLocale)});
  }
  return out;
}

QList<design::IceSelectOption> sourceOptions(const QList<LanguageCode>& codes,
                                             const QString& autoTitle,
                                             const QString& displayLocale) {
  QList<design::IceSelectOption> out{{QString::fromLatin1(kAutoID), autoTitle}};
  out.append(targetOptions(codes, displayLocale));
  return out;
}

SourceLanguage sourceForOption(const QString& id) {
  if (id == QLatin1String(kAutoID)) return SourceLanguage::automatic();
  return SourceLanguage::specific(LanguageCode{id});
}

// A source without a code selects the automatic entry.
QString selectedSourceID(const SourceLanguage& source) {
  const auto code = source.code();
  return code ? code->rawValue : QString::fromLatin1(kAutoID);
}

bool canSwap(const SourceLanguage& source, bool isLocked) { return !isLocked && !source.isAuto(); }

}  // namespace quor::LanguageBar
