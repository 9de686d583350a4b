/*
 * Pairs each sharing request with the type that decodes its answer. An endpoint's constructor
 * fills in the request, and its Response alias names the struct whose fromJson reads the reply.
 * The language and status responses hold plain decoded values, which saved and status convert into
 * checked ones or none. The two free functions handle calls that failed.
 */
#pragma once

// Sharing a live session: create or repoint the share, set the viewers' languages, read the
// share's status, and the maps from APIError to the sharing failures.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/share/share_values.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <map>
#include <optional>

namespace quor {

struct ShareSessionBody {
  std::optional<QString> sessionId;
  std::optional<QString> reuseCode;
  Json toJson() const;
};

struct ShareSessionResponse {
  static constexpr std::string_view kTypeName = "ShareSessionResponse";
  QString sharingCode;
  static Decoded<ShareSessionResponse> fromJson(const Json& value);
  bool operator==(const ShareSessionResponse&) const = default;
};

struct ShareSession : Endpoint {
  using Response = ShareSessionResponse;
  ShareSession(std::optional<QString> sessionId, std::optional<QString> reuseCode);
};

struct ShareLanguagesResponse {
  static constexpr std::string_view kTypeName = "ShareLanguagesResponse";
  QString sharingCode;
  QList<QString> languages;
  std::optional<QString> defaultLanguage;
  // Kept as wide as it was decoded; no range is checked until saved is called.
  std::int64_t maxLanguages = 0;

  static Decoded<ShareLanguagesResponse> fromJson(const Json& value);
  std::optional<ShareLanguagesSaved> saved() const;
  bool operator==(const ShareLanguagesResponse&) const = default;
};

struct SetShareLanguages : Endpoint {
  using Response = ShareLanguagesResponse;
  SetShareLanguages(const SharingCode& code, const QList<LanguageCode>& languages);
};

struct ShareStatusResponse {
  static constexpr std::string_view kTypeName = "ShareStatusResponse";
  bool multiLanguageEnabled = false;
  std::optional<QString> defaultLanguage;
  QList<QString> languages;
  // Required in the answer, though status does not carry it over.
  QList<QString> activeLanguages;
  // Keys are the language names exactly as received, not LanguageCode values.
  std::map<QString, std::int64_t> viewerCounts;
  std::int64_t maxLanguages = 0;

  static Decoded<ShareStatusResponse> fromJson(const Json& value);
  std::optional<ShareStatus> status() const;
  bool operator==(const ShareStatusResponse&) const = default;
};

struct GetShareStatus : Endpoint {
  using Response = ShareStatusResponse;
  explicit GetShareStatus(const SharingCode& code);
};

// Named server codes decide before the HTTP status does.
ShareFailure shareFailure(const APIError& error);
// Treats an undecodable answer as a network failure, unlike shareFailure.
ShareLanguagesFailure shareLanguagesFailure(const APIError& error);

}  // namespace quor
