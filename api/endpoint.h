#pragma once

// One backend call as plain stored values: method, path, query, body, which identity goes with
// it, how large its answer may be, extra headers and cache policy. The client reads nothing else.

#include "core/config/app_config.h"
#include "core/json/json.h"
#include "core/session/enum_text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

#include <concepts>
#include <cstdint>
#include <map>
#include <optional>
#include <string_view>

namespace quor {

enum class HTTPMethod { get, post, delete_ };
QString toString(HTTPMethod method);
// Exactly "GET", "POST" or "DELETE".
template <>
std::optional<HTTPMethod> fromString<HTTPMethod>(QStringView text);

enum class CachePolicy { useProtocolCachePolicy, reloadIgnoringLocalCacheData };

struct QueryItem {
  QString name;
  std::optional<QString> value;
  bool operator==(const QueryItem&) const = default;
};

// The answer of calls whose success carries nothing; accepts any JSON value.
struct EmptyResponse {
  static constexpr std::string_view kTypeName = "EmptyResponse";
  static Decoded<EmptyResponse> fromJson(const Json&) { return EmptyResponse{}; }
  bool operator==(const EmptyResponse&) const = default;
};

struct Endpoint {
  HTTPMethod method = HTTPMethod::get;
  QString path;
  QList<QueryItem> query;
  // The body with the type's own (camelCase) member names; the client sends it in snake_case.
  std::optional<Json> body;
  bool requiresAuth = false;
  bool requiresDevice = false;
  std::optional<std::int64_t> maxResponseBytes;
  std::map<QByteArray, QByteArray> headers;
  CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
};

// How a typed answer is read from its wire form (snake_case keys) and what it is called in the
// empty-body error. A response type R gives kTypeName and fromJson over camelCase keys.
template <typename R>
struct ResponseCoding {
  static constexpr std::string_view name = R::kTypeName;
  static Decoded<R> decode(const Json& wire) { return R::fromJson(json::withCamelCaseKeys(wire)); }
};

template <>
struct ResponseCoding<EmptyResponse> {
  static constexpr std::string_view name = EmptyResponse::kTypeName;
  static Decoded<EmptyResponse> decode(const Json&) { return EmptyResponse{}; }
};

template <>
struct ResponseCoding<AppConfig> {
  static constexpr std::string_view name = "AppConfig";
  static Decoded<AppConfig> decode(const Json& wire) { return AppConfig::fromWireJson(wire); }
};

// Types sent as endpoints: an Endpoint with a Response type.
template <typename E>
concept EndpointType = std::derived_from<E, Endpoint> && requires {
  typename E::Response;
};

}  // namespace quor
