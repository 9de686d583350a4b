/*
 * Builds the texts of the viewer-language block, the removal confirmation and the share button in
 * a language passed in by the caller. The functions keep no state: they pick a localization key
 * from the value given, fill in counts and language names, and return the text. Longer texts are
 * made from shorter ones, as rowLabel uses name and viewers, and confirmBody joins its clauses
 * through joinList.
 */
#include "QuorFeatures/share/share_languages_copy.h"

#include "QuorFeatures/settings/language_names.h"

#include <unicode/listformatter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace quor::ShareLanguagesCopy {

namespace {

// QString and ICU both hold UTF-16, so the text is copied unit by unit without conversion. The
// length is passed explicitly, in UTF-16 units.
icu::UnicodeString toICU(const QString& text) {
  return icu::UnicodeString(reinterpret_cast<const UChar*>(text.utf16()),
                            static_cast<int32_t>(text.size()));
}

// getBuffer() doesn't promise a terminating null, so the length has to go along with the pointer.
QString fromICU(const icu::UnicodeString& text) {
  return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

}  // namespace

QString name(const LanguageCode& code, const QString& language) {
  return LanguageNames::localizedName(code, language);
}

QString viewers(const Localizer& l10n, const ShareViewerCount& viewers, const QString& language) {
  if (const auto n = viewers.known()) {
    // Zero has its own text instead of a plural form: 0 uses the "none" key, while 3 goes through
    // the plural key with 3.
    if (*n == 0) return l10n.textIn(language, QStringLiteral("shareLanguages.viewers.none"));
    return l10n.pluralIn(language, QStringLiteral("shareLanguages.viewers %lld"), *n);
  }
  if (std::holds_alternative<ShareViewerCount::Unknown>(viewers.value)) {
    return l10n.textIn(language, QStringLiteral("shareLanguages.unknown"));
  }
  return l10n.textIn(language, QStringLiteral("shareLanguages.notApplied"));
}

QString rowLabel(const Localizer& l10n, const ShareLanguageRow& row, const QString& language) {
  QString label =
      name(row.language, language) + QStringLiteral(", ") + viewers(l10n, row.viewers, language);
  if (row.isDefault) {
    label += QStringLiteral(", ") + l10n.textIn(language, QStringLiteral("shareLanguages.default"));
  }
  return label;
}

QString atMax(const Localizer& l10n, int maxLanguages, const QString& language) {
  return l10n.pluralIn(language, QStringLiteral("shareLanguages.atMax %lld"), maxLanguages);
}

// TooMany is handled first because its text needs the limit as a number. The rest share one lookup
// that starts from the "rejected" key, so a failure without a test below, such as FeatureDisabled,
// gets that text.
QString error(const Localizer& l10n, const ShareLanguagesFailure& failure, int maxLanguages,
              const QString& language) {
  using F = ShareLanguagesFailure;
  if (failure.is<F::TooMany>()) {
    return l10n.pluralIn(language, QStringLiteral("shareLanguages.error.tooMany %lld"),
                         maxLanguages);
  }
  QString key = QStringLiteral("shareLanguages.error.rejected");
  if (failure.is<F::CodeGone>()) key = QStringLiteral("shareLanguages.error.codeGone");
  if (failure.is<F::Network>()) key = QStringLiteral("shareLanguages.error.network");
  if (failure.is<F::RateLimited>()) key = QStringLiteral("shareLanguages.error.rateLimited");
  return l10n.textIn(language, key);
}

QString confirmTitle(const Localizer& l10n, const QList<RemovalWarning>& warnings,
                     const QString& language) {
  // A single warning has a title without a number. Any other size takes the plural key, with the
  // list's size as the count.
  if (warnings.size() == 1) {
    return l10n.textIn(language, QStringLiteral("shareLanguages.confirm.title.one"));
  }
  return l10n.pluralIn(language, QStringLiteral("shareLanguages.confirm.title.many %lld"),
                       warnings.size());
}

QString joinList(const QStringList& items, const QString& language) {
  UErrorCode status = U_ZERO_ERROR;
  // createInstance returns an object the caller owns, hence the unique_ptr. The formatter joins
  // the items by the rules of the language, such as a word for "and" before the last one.
  std::unique_ptr<icu::ListFormatter> formatter(
      icu::ListFormatter::createInstance(icu::Locale(language.toLatin1().constData()), status));
  if (U_SUCCESS(status) && formatter) {
    std::vector<icu::UnicodeString> parts;
    parts.reserve(static_cast<std::size_t>(items.size()));
    for (const auto& item : items) parts.push_back(toICU(item));
    icu::UnicodeString out;
    formatter->format(parts.data(), static_cast<int32_t>(parts.size()), out, status);
    if (U_SUCCESS(status)) return fromICU(out);
  }
  // Reached when ICU can't create the formatter or the formatting fails; the items are then joined
  // with plain commas.
  return items.join(QStringLiteral(", "));
}

QString confirmBody(const Localizer& l10n, const QList<RemovalWarning>& warnings,
                    const LanguageCode& defaultLanguage, const QString& language) {
  QStringList clauses;
  for (const auto& warning : warnings) {
    // The viewer count is passed twice: once to choose the plural form and once as the first value
    // to insert, ahead of the language name. Two warnings give two clauses, which joinList merges
    // into the body's first argument; the default language's name is the second.
    clauses.append(l10n.pluralIn(language, QStringLiteral("shareLanguages.confirm.clause %lld %@"),
                                 warning.viewers,
                                 {warning.viewers, name(warning.language, language)}));
  }
  return l10n.textIn(language, QStringLiteral("shareLanguages.confirm.body %1$@ %2$@"),
                     {joinList(clauses, language), name(defaultLanguage, language)});
}

QString shareButtonLabel(const Localizer& l10n, const QString& language) {
  return l10n.textIn(language, QStringLiteral("share.button"));
}

std::optional<QString> dockHelp(const Localizer& l10n, bool enabled, const QString& language) {
  // An enabled button has no help text; nullopt lets the caller tell this from an empty string.
  if (enabled) return std::nullopt;
  return l10n.textIn(language, QStringLiteral("desktop.share.help"));
}

}  // namespace quor::ShareLanguagesCopy
