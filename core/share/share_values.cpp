/*
 * Checks and cleans raw sharing codes, languages and counts before they become values, and formats
 * those values for links and logs. The make() functions return none when a code is malformed or
 * the language limit is out of range, but a single bad language or count is dropped and the rest
 * kept. ShareStatus and ShareLanguagesSaved use the same helpers: the default language is cleaned
 * first, then the further languages are filtered against it.
 */
#include "core/share/share_values.h"

#include <QSet>

namespace quor {

std::optional<SharingCode> SharingCode::make(const QString& text) {
  // Six UTF-16 units all from the (ASCII) alphabet are six user-perceived characters too.
  if (text.size() != length) return std::nullopt;
  for (const QChar c : text) {
    if (!alphabet.contains(c)) return std::nullopt;
  }
  return SharingCode(text);
}

QString SharingCode::grouped() const { return value_.left(3) + u' ' + value_.mid(3); }

// A base with path /app and query x=1 gives /app/join?x=1&code=ABC234 for the code ABC234. A base
// without a path gives /join.
QUrl SharingCode::joinURL(const QUrl& base) const {
  QUrl url = base;
  QString path = base.path();
  if (!path.endsWith(u'/')) path += u'/';
  url.setPath(path + QStringLiteral("join"));
  // The code's characters need no escaping; the base's own query stays exactly as encoded.
  const QString own = base.query(QUrl::FullyEncoded);
  const QString item = QStringLiteral("code=") + value_;
  url.setQuery(own.isEmpty() ? item : own + u'&' + item, QUrl::StrictMode);
  return url;
}

QString SharingCode::hostLine(const QUrl& base) { return base.host() + QStringLiteral("/join"); }

// Hashes the same text that operator== compares, so equal codes hash alike.
size_t qHash(const SharingCode& code, size_t seed) noexcept { return qHash(code.value(), seed); }

// The parameter has no name, so the code cannot be printed here. The saver undoes noquote() for
// whatever the caller streams next.
QDebug operator<<(QDebug debug, const SharingCode&) {
  QDebugStateSaver saver(debug);
  debug.noquote() << SharingCode::description();
  return debug;
}

std::ostream& operator<<(std::ostream& os, const SharingCode&) {
  return os << SharingCode::description().toStdString();
}

bool isCatalogLanguage(const LanguageCode& code) {
  // Built on the first call and kept for the life of the process.
  static const QSet<LanguageCode> catalog(LanguageCatalog::soniox().begin(),
                                          LanguageCatalog::soniox().end());
  return catalog.contains(code);
}

std::optional<LanguageCode> cleanLanguage(QStringView raw) {
  LanguageCode code(raw);
  if (!isCatalogLanguage(code)) return std::nullopt;
  return code;
}

namespace {

constexpr int kMaxViewers = 10000;

// Checked on the 64-bit value, before the callers narrow it to int.
bool validMax(std::int64_t maxLanguages) { return maxLanguages >= 1 && maxLanguages <= 10; }

QList<LanguageCode> cleanLanguages(const QList<QString>& raw,
                                   const std::optional<LanguageCode>& defaultLanguage) {
  QList<LanguageCode> out;
  for (const auto& entry : raw) {
    const auto code = cleanLanguage(entry);
    // Duplicates and the default are compared after cleaning, so two spellings that clean alike
    // count as one language and the first keeps its place. An absent default excludes nothing,
    // since code is set by this point.
    if (!code || code == defaultLanguage || out.contains(*code)) continue;
    out.append(*code);
  }
  return out;
}

std::optional<LanguageCode> cleanDefault(const std::optional<QString>& raw) {
  return raw ? cleanLanguage(*raw) : std::nullopt;
}

}  // namespace

std::optional<ShareStatus> ShareStatus::make(bool isEnabled,
                                             const std::optional<QString>& defaultLanguage,
                                             const QList<QString>& languages,
                                             const std::map<QString, std::int64_t>& viewerCounts,
                                             std::int64_t maxLanguages) {
  // The one reason to refuse the whole status; the other bad input is only left out.
  if (!validMax(maxLanguages)) return std::nullopt;
  ShareStatus status;
  status.isEnabled = isEnabled;
  status.defaultLanguage = cleanDefault(defaultLanguage);
  status.languages = cleanLanguages(languages, status.defaultLanguage);
  // std::map walks the raw keys in ascending order, so of two keys that clean alike the later
  // one wins.
  for (const auto& [raw, count] : viewerCounts) {
    const auto code = cleanLanguage(raw);
    // A bad count is skipped before the insert, so it cannot replace an earlier good one: 4 then 7
    // for the same language gives 7, but 4 then -1 leaves 4. The range is tested before the cast,
    // which could otherwise turn 4294967297 into 1.
    if (!code || count < 0 || count > kMaxViewers) continue;
    status.viewerCounts.insert(*code, static_cast<int>(count));
  }
  status.maxLanguages = static_cast<int>(maxLanguages);
  return status;
}

// A language whose count was dropped in make() also reads as 0, the same as one with no viewers.
int ShareStatus::viewers(const LanguageCode& language) const {
  return viewerCounts.value(language, 0);
}

// Applies the same limits and cleaning as ShareStatus::make, so the language lists of both can be
// compared directly.
std::optional<ShareLanguagesSaved> ShareLanguagesSaved::make(
    const std::optional<QString>& defaultLanguage, const QList<QString>& languages,
    std::int64_t maxLanguages) {
  if (!validMax(maxLanguages)) return std::nullopt;
  ShareLanguagesSaved saved;
  saved.defaultLanguage = cleanDefault(defaultLanguage);
  saved.languages = cleanLanguages(languages, saved.defaultLanguage);
  saved.maxLanguages = static_cast<int>(maxLanguages);
  return saved;
}

// A count of 0 is returned as 0; none covers both Unknown and NotApplied, so a caller that must
// tell them apart has to look at value.
std::optional<int> ShareViewerCount::known() const {
  if (const auto* c = std::get_if<Count>(&value)) return c->viewers;
  return std::nullopt;
}

// Transient and Terminal pass on their carried code unchanged, and it may be empty. ShareReducer
// puts the result at the end of its share_create and share_repoint failure lines.
QString ShareFailure::logCode() const {
  return std::visit(
      [](const auto& f) -> QString {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, Transient> || std::is_same_v<T, Terminal>) {
          return f.code;
        } else if constexpr (std::is_same_v<T, SessionNotFound>) {
          return QStringLiteral("SESSION_NOT_FOUND");
        } else {
          return QStringLiteral("RATE_LIMITED");
        }
      },
      value);
}

// The final else is RateLimited; a new failure type needs a branch above or it is logged under
// that name.
QString ShareLanguagesFailure::logCode() const {
  return std::visit(
      [](const auto& f) -> QString {
        using T = std::decay_t<decltype(f)>;
        if constexpr (std::is_same_v<T, CodeGone> || std::is_same_v<T, Rejected> ||
                      std::is_same_v<T, Network>) {
          return f.code;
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
