/*
 * Holds the sharing values as plain comparable structs. The first three have a make factory that
 * checks raw input and returns none when it is out of range; filling the members directly skips
 * that check. The two failure types each wrap a variant, built through named factories and turned
 * into one log string by logCode.
 */
#pragma once

// The sharing values the share calls produce and the share reducers read: the sharing code, the
// saved viewer languages, the share's status and the two failure kinds.

#include "core/session/languages.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <cstdint>
#include <map>
#include <optional>
#include <variant>

namespace quor {

struct SharingCode {
  static constexpr QStringView alphabet = u"23456789ABCDEFGHJKLMNPQRSTUVWXYZ";
  QString value;

  // Exactly six characters of the alphabet, or none.
  static std::optional<SharingCode> make(const QString& text);

  bool operator==(const SharingCode&) const = default;
};

struct ShareLanguagesSaved {
  std::optional<QString> defaultLanguage;
  // Kept as received; unlike ShareStatus, make does not compare these strings with the language
  // catalog.
  QList<QString> languages;
  int maxLanguages = 1;

  // None unless maxLanguages is 1 to 10.
  static std::optional<ShareLanguagesSaved> make(std::optional<QString> defaultLanguage,
                                                 QList<QString> languages,
                                                 std::int64_t maxLanguages);
  bool operator==(const ShareLanguagesSaved&) const = default;
};

struct ShareStatus {
  bool isEnabled = false;
  std::optional<LanguageCode> defaultLanguage;
  QList<LanguageCode> languages;
  // Keyed by the raw language string, so a key need not appear in languages.
  std::map<QString, std::int64_t> viewerCounts;
  int maxLanguages = 1;

  // None unless maxLanguages is 1 to 10; the default language is kept only when the service
  // offers it, and only offered languages are kept.
  static std::optional<ShareStatus> make(bool isEnabled,
                                         const std::optional<QString>& defaultLanguage,
                                         const QList<QString>& languages,
                                         std::map<QString, std::int64_t> viewerCounts,
                                         std::int64_t maxLanguages);
  bool operator==(const ShareStatus&) const = default;
};

// Why a share call failed. Equality needs the same alternative and, where there is one, the same
// code, so a Transient and a Terminal with equal codes still differ.
struct ShareFailure {
  // Used for transport errors and for server statuses 500 to 599 without a more specific kind.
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
  // A default-constructed value holds the first alternative, a Transient with an empty code, so
  // reordering the list changes that default.
  std::variant<Transient, Terminal, SessionNotFound, RateLimited> value;

  static ShareFailure transient(QString code) { return {Transient{std::move(code)}}; }
  static ShareFailure terminal(QString code) { return {Terminal{std::move(code)}}; }
  static ShareFailure sessionNotFound() { return {SessionNotFound{}}; }
  static ShareFailure rateLimited() { return {RateLimited{}}; }

  // What the share log prints.
  QString logCode() const;
  bool operator==(const ShareFailure&) const = default;
};

// Why setting the viewers' languages failed. It has more kinds than ShareFailure because the
// backend names more causes for this call.
struct ShareLanguagesFailure {
  // The backend answered SHARING_CODE_INVALID or SESSION_ENDED; the code tells which of the two.
  struct CodeGone {
    QString code;
    bool operator==(const CodeGone&) const = default;
  };
  struct Rejected {
    QString code{};
    bool operator==(const Rejected&) const = default;
  };
  // Covers more than the connection: server statuses 500 to 599 and undecodable answers are sorted
  // here as well, and the code tells them apart.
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
  // CodeGone comes first and is therefore what a default-constructed value holds.
  std::variant<CodeGone, Rejected, Network, FeatureDisabled, TooMany, RateLimited> value;

  static ShareLanguagesFailure codeGone(QString code) { return {CodeGone{std::move(code)}}; }
  static ShareLanguagesFailure rejected(QString code) { return {Rejected{std::move(code)}}; }
  static ShareLanguagesFailure network(QString code) { return {Network{std::move(code)}}; }
  static ShareLanguagesFailure featureDisabled() { return {FeatureDisabled{}}; }
  static ShareLanguagesFailure tooMany() { return {TooMany{}}; }
  static ShareLanguagesFailure rateLimited() { return {RateLimited{}}; }

  // Returns the carried code through loggableCode, or a fixed name for the kinds without one.
  QString logCode() const;
  bool operator==(const ShareLanguagesFailure&) const = default;
};

}  // namespace quor
