#pragma once

// The language bar's drop-down contents: the recent languages first, then every catalogue
// language by name, each once; automatic detection only on the source side.

#include "QuorDesign/select/ice_select_rules.h"
#include "core/session/languages.h"

#include <QList>
#include <QString>

namespace quor::LanguageBar {

inline constexpr auto kAutoID = "auto";

QList<LanguageCode> languageCodes(const QList<LanguageCode>& recent,
                                  const QList<LanguageCode>& catalog, const QString& displayLocale);
// `autoTitle`: the text of "desktop.autoDetect".
QList<design::IceSelectOption> sourceOptions(const QList<LanguageCode>& codes,
                                             const QString& autoTitle,
                                             const QString& displayLocale);
QList<design::IceSelectOption> targetOptions(const QList<LanguageCode>& codes,
                                             const QString& displayLocale);
// "auto" is automatic detection; any other id the language with that code.
SourceLanguage sourceForOption(const QString& id);
QString selectedSourceID(const SourceLanguage& source);
// Swapping needs a specific source.
bool canSwap(const SourceLanguage& source, bool isLocked);

}  // namespace quor::LanguageBar
