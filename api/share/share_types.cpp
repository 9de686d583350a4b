/*
 * Checks raw sharing values on their way into typed ones and names failures for the log. The
 * factories return none for a malformed code or a language limit out of range, while languages the
 * catalog does not know are dropped from a status without failing it.
 */
#include "api/share/share_types.h"

#include "api/api_error.h"

namespace quor {

std::optional<SharingCode> SharingCode::make(const QString& text) {
  if (text.size() != 6) return std::nullopt;
  for (const QChar c : text) {
    // The match is case-sensitive: ABC234 passes, while abc234 fails, as does ABC230 because 0 is
    // not in the alphabet.
    if (!alphabet.contains(c)) return std::nullopt;
  }
  return SharingCode{text};
}

std::optional<ShareLanguagesSaved> ShareLanguagesSaved::make(std::optional<QString> defaultLanguage,
                                                             QList<QString> languages,
                                                             std::int64_t maxLanguages) {
  // Must run on the 64-bit value, before the cast to int below: 4294967297 would otherwise narrow
  // to 1 and look valid.
  if (maxLanguages < 1 || maxLanguages > 10) return std::nullopt;
  return ShareLanguagesSaved{std::move(defaultLanguage), std::move(languages),
                             static_cast<int>(maxLanguages)};
}

std::optional<ShareStatus> ShareStatus::make(bool isEnabled,
                                             const std::optional<QString>& defaultLanguage,
                                             const QList<QString>& languages,
                                             std::map<QString, std::int64_t> viewerCounts,
                                             std::int64_t maxLanguages) {
  if (maxLanguages < 1 || maxLanguages > 10) return std::nullopt;
  const auto& catalog = LanguageCatalog::soniox();
  ShareStatus status;
  status.isEnabled = isEnabled;
  if (defaultLanguage) {
    const auto code = LanguageCode::fromRaw(*defaultLanguage);
    if (catalog.contains(code)) status.defaultLanguage = code;
  }
  for (const auto& language : languages) {
    const auto code = LanguageCode::fromRaw(language);
    // Keeps the first occurrence of each offered language, so the received order survives.
    if (catalog.contains(code) && !status.languages.contains(code)) status.languages.append(code);
  }
  // Not filtered like the languages, so it may hold counts for languages dropped above.
  status.viewerCounts = std::move(viewerCounts);
  status.maxLanguages = static_cast<int>(maxLanguages);
  return status;
}

QString ShareFailure::logCode() const {
  return std::visit(
      [](const auto& f) -> QString {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Transient> || std::is_same_v<T, Terminal>) {
          return APIError::loggableCode(f.code);
        } else if constexpr (std::is_same_v<T, SessionNotFound>) {
          return QStringLiteral("SESSION_NOT_FOUND");
        } else {
          // Only RateLimited is left for this branch; a new alternative without its own branch
          // would be logged as RATE_LIMITED too.
          return QStringLiteral("RATE_LIMITED");
        }
      },
      value);
}

QString ShareLanguagesFailure::logCode() const {
  return std::visit(
      [](const auto& f) -> QString {
        using T = std::decay_t<decltype(f)>;
        // These three carry a code, which the factories accept unchecked, so it passes through
        // loggableCode here.
        if constexpr (std::is_same_v<T, CodeGone> || std::is_same_v<T, Rejected> ||
                      std::is_same_v<T, Network>) {
          return APIError::loggableCode(f.code);
        } else if constexpr (std::is_same_v<T, FeatureDisabled>) {
          return QStringLiteral("FEATURE_DISABLED");
        } else if constexpr (std::is_same_v<T, TooMany>) {
          return QStringLiteral("TOO_MANY_LANGUAGES");
        } else {
          return QStringLiteral("RATE_LIMITED");
        }
      },
      value);
}

}  // namespace quor
