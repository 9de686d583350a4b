#pragma once

// The values of a shared live session: the sharing code with its display form and join link, the
// share's status and saved viewer languages as the app keeps them after cleaning the backend's
// answers, and the small types of language rows, viewer counts, removal warnings and failures.

#include "core/session/languages.h"

#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <cstdint>
#include <map>
#include <optional>
#include <ostream>
#include <variant>

namespace quor {

// Six characters of a 32-letter alphabet without 0, 1, I and O. Made only through make(); its
// description is redacted so that a code never reaches a log through it.
class SharingCode {
 public:
  static constexpr QStringView alphabet = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  static constexpr int length = 6;

  // Exactly six characters of the alphabet (case-sensitive, nothing trimmed), or none.
  static std::optional<SharingCode> make(const QString& text);

  const QString& value() const { return value_; }
  // "ABC DEF".
  QString grouped() const;
  // base + "/join?code=<code>": a path of the base is kept and "join" goes below it without a
  // doubled "/"; a query of the base is kept and "code" is added after it.
  QUrl joinURL(const QUrl& base) const;
  // The host of base (empty without one), then "/join".
  static QString hostLine(const QUrl& base);
  // The last characters for a log line; never more than four.
  QString tail() const { return value_.right(4); }

  static QString description() { return QStringLiteral("SharingCode(redacted)"); }

  bool operator==(const SharingCode&) const = default;

 private:
  explicit SharingCode(QString value) : value_(std::move(value)) {}
  QString value_;
};

size_t qHash(const SharingCode& code, size_t seed = 0) noexcept;
QDebug operator<<(QDebug debug, const SharingCode& code);
std::ostream& operator<<(std::ostream& os, const SharingCode& code);

// A backend language code reduced to its primary subtag and kept only when the catalogue has it.
std::optional<LanguageCode> cleanLanguage(QStringView raw);
bool isCatalogLanguage(const LanguageCode& code);

struct ShareStatus {
  bool isEnabled = false;
  std::optional<LanguageCode> defaultLanguage;
  // Further languages in the backend's order: never the default, never twice.
  QList<LanguageCode> languages;
  // Each count 0 to 10000.
  QHash<LanguageCode, int> viewerCounts;
  int maxLanguages = 1;

  // None unless maxLanguages is 1 to 10.
  static std::optional<ShareStatus> make(bool isEnabled,
                                         const std::optional<QString>& defaultLanguage,
                                         const QList<QString>& languages,
                                         const std::map<QString, std::int64_t>& viewerCounts,
                                         std::int64_t maxLanguages);

  // The count for a language, 0 when it has none.
  int viewers(const LanguageCode& language) const;

  bool operator==(const ShareStatus&) const = default;
};

struct ShareLanguagesSaved {
  QList<LanguageCode> languages;
  std::optional<LanguageCode> defaultLanguage;
  int maxLanguages = 1;

  static std::optional<ShareLanguagesSaved> make(const std::optional<QString>& defaultLanguage,
                                                 const QList<QString>& languages,
                                                 std::int64_t maxLanguages);
  bool operator==(const ShareLanguagesSaved&) const = default;
};

struct ShareViewerCount {
  struct Count {
    int viewers = 0;
    bool operator==(const Count&) const = default;
  };
  struct Unknown {
    bool operator==(const Unknown&) const = default;
  };
  struct NotApplied {
    bool operator==(const NotApplied&) const = default;
  };
  std::variant<Count, Unknown, NotApplied> value;

  static ShareViewerCount count(int n) { return {Count{n}}; }
  static ShareViewerCount unknown() { return {Unknown{}}; }
  static ShareViewerCount notApplied() { return {NotApplied{}}; }
  // The count when it is one.
  std::optional<int> known() const;

  bool operator==(const ShareViewerCount&) const = default;
};

struct ShareLanguageRow {
  LanguageCode language;
  bool isDefault = false;
  ShareViewerCount viewers;
  bool operator==(const ShareLanguageRow&) const = default;
};

struct RemovalWarning {
  LanguageCode language;
  int viewers = 1;
  bool operator==(const RemovalWarning&) const = default;
};

// Why a share call failed. The carried codes are already safe for the log.
struct ShareFailure {
  struct Transient {
    QString code;
    bool operator==(const Transient&) const = default;
  };
  struct Terminal {
    QString code{};
    bool operator==(const Terminal&) const = default;
  };
  struct SessionNotFound {
    bool operator==(const SessionNotFound&) const = default;
  };
  struct RateLimited {
    bool operator==(const RateLimited&) const = default;
  };
  std::variant<Transient, Terminal, SessionNotFound, RateLimited> value;

  static ShareFailure transient(QString code) { return {Transient{std::move(code)}}; }
  static ShareFailure terminal(QString code) { return {Terminal{std::move(code)}}; }
  static ShareFailure sessionNotFound() { return {SessionNotFound{}}; }
  static ShareFailure rateLimited() { return {RateLimited{}}; }

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  QString logCode() const;
  bool operator==(const ShareFailure&) const = default;
};

// Why a status fetch or an apply of viewer languages failed.
struct ShareLanguagesFailure {
  struct CodeGone {
    QString code;
    bool operator==(const CodeGone&) const = default;
  };
  struct Rejected {
    QString code{};
    bool operator==(const Rejected&) const = default;
  };
  struct Network {
    QString code{};
    bool operator==(const Network&) const = default;
  };
  struct FeatureDisabled {
    bool operator==(const FeatureDisabled&) const = default;
  };
  struct TooMany {
    bool operator==(const TooMany&) const = default;
  };
  struct RateLimited {
    bool operator==(const RateLimited&) const = default;
  };
  std::variant<CodeGone, Rejected, Network, FeatureDisabled, TooMany, RateLimited> value;

  static ShareLanguagesFailure codeGone(QString code) { return {CodeGone{std::move(code)}}; }
  static ShareLanguagesFailure rejected(QString code) { return {Rejected{std::move(code)}}; }
  static ShareLanguagesFailure network(QString code) { return {Network{std::move(code)}}; }
  static ShareLanguagesFailure featureDisabled() { return {FeatureDisabled{}}; }
  static ShareLanguagesFailure tooMany() { return {TooMany{}}; }
  static ShareLanguagesFailure rateLimited() { return {RateLimited{}}; }

  template <typename Case>
  bool is() const {
    return std::holds_alternative<Case>(value);
  }
  QString logCode() const;
  bool operator==(const ShareLanguagesFailure&) const = default;
};

}  // namespace quor

template <>
struct std::hash<quor::SharingCode> {
  size_t operator()(const quor::SharingCode& v) const noexcept { return quor::qHash(v); }
};
