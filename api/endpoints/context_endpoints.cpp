/*
 * Builds two backend requests: one has a recognition context generated from a transcript, the
 * other fetches the preset catalogue if it has changed. The first is decoded into a SonioxContext.
 * The second bypasses decoding: listContextPresets looks at the status alone and passes the body
 * on as bytes.
 */
#include "api/endpoints/context_endpoints.h"

#include "api/http_transport.h"
#include "core/log/log.h"

namespace quor {

Json GenerateContextBody::toJson() const {
  Json object = Json::object();
  object["transcript"] = json::string(transcript);
  object["targetLanguage"] = targetLanguage.toJson();
  // Without a source language the key is absent, not null.
  if (sourceLanguage) object["sourceLanguage"] = sourceLanguage->toJson();
  object["timezone"] = json::string(timezone);
  return object;
}

Decoded<GenerateContextResponse> GenerateContextResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  const Json* context = json::member(value, "context");
  if (!context) return std::unexpected(json::keyNotFound("context"));
  // A null context is reported apart from a missing one, so the error tells which of the two the
  // backend sent.
  if (context->is_null()) {
    return std::unexpected(DecodeError{DecodeError::Kind::valueNotFound,
                                       "Expected SonioxContext value but found null instead."});
  }
  auto decoded = SonioxContext::fromJson(*context);
  if (!decoded) return std::unexpected(decoded.error());
  return GenerateContextResponse{std::move(*decoded)};
}

GenerateContext::GenerateContext(QString transcript, LanguageCode targetLanguage,
                                 std::optional<LanguageCode> sourceLanguage, QString timezone) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/context/generate");
  body = GenerateContextBody{std::move(transcript), std::move(targetLanguage),
                             std::move(sourceLanguage), std::move(timezone)}
             .toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 65536;
}

ListContextPresets::ListContextPresets(const std::optional<QString>& cachedVersion) {
  method = HTTPMethod::get;
  path = QStringLiteral("/api/v2/context-presets");
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 65536;
  cachePolicy = CachePolicy::reloadIgnoringLocalCacheData;
  if (cachedVersion) {
    // An entity tag is compared with its quotes, so version abc is sent as "abc" in double quotes.
    const QByteArray value = '"' + cachedVersion->toUtf8() + '"';
    if (isSafeHeaderValue(value)) {
      headers.emplace("If-None-Match", value);
    } else {
      log::error(Log::api(), "header dropped name=%1 reason=control_character",
                 pub(QStringLiteral("If-None-Match")));
    }
  }
}

QCoro::Task<APIResult<ContextPresetsAnswer>> listContextPresets(
    const APIClient& api, std::optional<QString> cachedVersion) {
  const APIClient client = api;
  // Sent unparsed because the status is needed here and the body must stay byte for byte as
  // received.
  auto answer = co_await client.sendUnparsed(ListContextPresets(cachedVersion));
  if (!answer) co_return std::unexpected(answer.error());
  // A 304 carries no body, so it must not be passed on as an empty catalogue; the caller keeps the
  // copy it has.
  if (answer->status == 304) co_return ContextPresetsAnswer::notModified();
  co_return ContextPresetsAnswer::catalog(std::move(answer->body));
}

}  // namespace quor
