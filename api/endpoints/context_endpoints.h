#pragma once

// The recogniser's context written by the backend, and the server's preset catalogue fetched
// conditionally on the cached version.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/context/soniox_context.h"
#include "core/session/languages.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <variant>

namespace quor {

struct GenerateContextBody {
  QString transcript;
  LanguageCode targetLanguage;
  std::optional<LanguageCode> sourceLanguage;
  QString timezone;

  Json toJson() const;
  bool operator==(const GenerateContextBody&) const = default;
};

struct GenerateContextResponse {
  static constexpr std::string_view kTypeName = "GenerateContextResponse";
  SonioxContext context;

  static Decoded<GenerateContextResponse> fromJson(const Json& value);
  bool operator==(const GenerateContextResponse&) const = default;
};

struct GenerateContext : Endpoint {
  using Response = GenerateContextResponse;
  GenerateContext(QString transcript, LanguageCode targetLanguage,
                  std::optional<LanguageCode> sourceLanguage, QString timezone);
};

// Only ever sent raw: its bytes go to the catalogue store unparsed.
struct ListContextPresets : Endpoint {
  using Response = EmptyResponse;
  // A cached version that could not go into a header is dropped (the catalogue is then
  // fetched in full).
  explicit ListContextPresets(const std::optional<QString>& cachedVersion);
};

struct ContextPresetsAnswer {
  struct Catalog {
    QByteArray data;
    bool operator==(const Catalog&) const = default;
  };
  struct NotModified {
    bool operator==(const NotModified&) const = default;
  };
  std::variant<Catalog, NotModified> value;

  static ContextPresetsAnswer catalog(QByteArray data) { return {Catalog{std::move(data)}}; }
  static ContextPresetsAnswer notModified() { return {NotModified{}}; }

  bool operator==(const ContextPresetsAnswer&) const = default;
};

QCoro::Task<APIResult<ContextPresetsAnswer>> listContextPresets(
    const APIClient& api, std::optional<QString> cachedVersion);

}  // namespace quor
