/*
 * Builds the requests for creating a share, setting its languages and reading its status, and
 * decodes their answers. Each endpoint constructor fills in method, path, payload, identity flags
 * and a response cap; the matching fromJson checks members one after another and returns the first
 * error. Decoded responses keep the backend's plain strings and numbers, which saved and status
 * then hand to the checking factories. When a call fails, the two functions at the end sort its
 * APIError into the failure kinds of the sharing code.
 */
#include "api/share/share_endpoints.h"

namespace quor {

namespace {

// Reads a required array of strings. One item of another type fails the whole list, so [\"en\", 5]
// is an error and not a list of one; an empty array gives an empty list.
Decoded<QList<QString>> requireStrings(const Json& object, std::string_view key) {
  const Json* v = json::member(object, key);
  if (!v) return std::unexpected(json::keyNotFound(key));
  if (!v->is_array())
    return std::unexpected(
        json::typeMismatch("member \"" + std::string(key) + "\" is not an array"));
  QList<QString> out;
  for (const Json& item : *v) {
    if (!item.is_string())
      return std::unexpected(
          json::typeMismatch("member \"" + std::string(key) + "\" holds a non-string"));
    out.append(json::toQString(item));
  }
  return out;
}

}  // namespace

// Unset members are left out of the object, so with neither one set the body is an empty object.
Json ShareSessionBody::toJson() const {
  Json object = Json::object();
  if (sessionId) object["sessionId"] = json::string(*sessionId);
  if (reuseCode) object["reuseCode"] = json::string(*reuseCode);
  return object;
}

Decoded<ShareSessionResponse> ShareSessionResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto code = json::requireString(value, "sharingCode");
  if (!code) return std::unexpected(code.error());
  return ShareSessionResponse{*code};
}

ShareSession::ShareSession(std::optional<QString> sessionId, std::optional<QString> reuseCode) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/session/share");
  body = ShareSessionBody{std::move(sessionId), std::move(reuseCode)}.toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 4096;
}

Decoded<ShareLanguagesResponse> ShareLanguagesResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  ShareLanguagesResponse r;
  auto code = json::requireString(value, "sharingCode");
  if (!code) return std::unexpected(code.error());
  r.sharingCode = *code;
  auto languages = requireStrings(value, "languages");
  if (!languages) return std::unexpected(languages.error());
  r.languages = *languages;
  // Here an optional sits inside the decoding result: only an error stops the decoding, while an
  // empty optional is stored as it is.
  auto def = json::optionalString(value, "defaultLanguage");
  if (!def) return std::unexpected(def.error());
  r.defaultLanguage = *def;
  auto max = json::requireNumber<std::int64_t>(value, "maxLanguages");
  if (!max) return std::unexpected(max.error());
  r.maxLanguages = *max;
  return r;
}

// A response that decoded well can still give none here, because decoding checks only types and
// make checks the values.
std::optional<ShareLanguagesSaved> ShareLanguagesResponse::saved() const {
  return ShareLanguagesSaved::make(defaultLanguage, languages, maxLanguages);
}

SetShareLanguages::SetShareLanguages(const SharingCode& code,
                                     const QList<LanguageCode>& languages) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/session/share/languages");
  Json list = Json::array();
  // The codes go out in the caller's order, with no filtering or removal of duplicates.
  for (const auto& language : languages) list.push_back(language.toJson());
  body = Json{{"sharingCode", code.value().toStdString()}, {"languages", std::move(list)}};
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 8192;
}

Decoded<ShareStatusResponse> ShareStatusResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  ShareStatusResponse r;
  auto enabled = json::requireBool(value, "multiLanguageEnabled");
  if (!enabled) return std::unexpected(enabled.error());
  r.multiLanguageEnabled = *enabled;
  auto def = json::optionalString(value, "defaultLanguage");
  if (!def) return std::unexpected(def.error());
  r.defaultLanguage = *def;
  auto languages = requireStrings(value, "languages");
  if (!languages) return std::unexpected(languages.error());
  r.languages = *languages;
  auto active = requireStrings(value, "activeLanguages");
  if (!active) return std::unexpected(active.error());
  r.activeLanguages = *active;
  const Json* counts = json::member(value, "viewerCounts");
  if (!counts) return std::unexpected(json::keyNotFound("viewerCounts"));
  // The counts are an object with language names as keys. An empty object is fine and leaves the
  // map empty, but a single count that is not an integer fails the whole response.
  if (!counts->is_object())
    return std::unexpected(json::typeMismatch("member \"viewerCounts\" is not an object"));
  for (const auto& [language, count] : counts->items()) {
    const auto n = json::numberAs<std::int64_t>(count);
    if (!n) return std::unexpected(json::typeMismatch("a viewer count is not an integer"));
    r.viewerCounts.emplace(QString::fromStdString(language), *n);
  }
  auto max = json::requireNumber<std::int64_t>(value, "maxLanguages");
  if (!max) return std::unexpected(max.error());
  r.maxLanguages = *max;
  return r;
}

// Passes on everything except activeLanguages, which can be read only from the response itself.
std::optional<ShareStatus> ShareStatusResponse::status() const {
  return ShareStatus::make(multiLanguageEnabled, defaultLanguage, languages, viewerCounts,
                           maxLanguages);
}

GetShareStatus::GetShareStatus(const SharingCode& code) {
  method = HTTPMethod::get;
  path = QStringLiteral("/api/v2/session/share/status");
  query = {QueryItem{QStringLiteral("sharing_code"), code.value()}};
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = 8192;
  // A cached answer could show outdated viewer counts and languages.
  cachePolicy = CachePolicy::reloadIgnoringLocalCacheData;
}

// Order matters: the named codes come before the status ranges, so SESSION_NOT_FOUND sent with
// status 503 is sessionNotFound and not transient. Of the remaining server errors, 500 to 599 are
// transient and the others terminal, so an unnamed code with 503 is transient and with 400 is
// terminal.
ShareFailure shareFailure(const APIError& error) {
  if (const auto* s = error.as<APIError::Server>()) {
    if (s->code == u"SESSION_NOT_FOUND") return ShareFailure::sessionNotFound();
    if (s->code == u"RATE_LIMITED" || s->status == 429) return ShareFailure::rateLimited();
    if (s->status >= 500 && s->status <= 599) {
      return ShareFailure::transient(APIError::loggableCode(s->code));
    }
    return ShareFailure::terminal(APIError::loggableCode(s->code));
  }
  if (const auto* d = error.as<APIError::AccountDeletion>()) {
    return ShareFailure::terminal(APIError::loggableCode(d->code));
  }
  if (error.as<APIError::Transport>()) return ShareFailure::transient(QStringLiteral("network"));
  if (error.as<APIError::Decoding>()) return ShareFailure::terminal(QStringLiteral("DECODING"));
  // Reached by the kinds of APIError not tested above.
  return ShareFailure::terminal(QStringLiteral("UNAUTHORIZED"));
}

// Sorts like shareFailure, with its own named codes first, but differs in two places: only status
// 429 marks a rate limit, whatever the code says, and an answer that cannot be decoded counts as a
// network failure where shareFailure makes it terminal.
ShareLanguagesFailure shareLanguagesFailure(const APIError& error) {
  if (const auto* s = error.as<APIError::Server>()) {
    if (s->code == u"FEATURE_DISABLED") return ShareLanguagesFailure::featureDisabled();
    if (s->code == u"SHARING_CODE_INVALID" || s->code == u"SESSION_ENDED") {
      // The code is passed on without loggableCode, since at this point it equals one of the two
      // literals just compared.
      return ShareLanguagesFailure::codeGone(s->code);
    }
    if (s->code == u"TOO_MANY_LANGUAGES") return ShareLanguagesFailure::tooMany();
    if (s->status == 429) return ShareLanguagesFailure::rateLimited();
    // Only unnamed codes get this far: a 502 becomes a network failure, a 403 falls through to
    // rejected.
    if (s->status >= 500 && s->status <= 599) {
      return ShareLanguagesFailure::network(APIError::loggableCode(s->code));
    }
    return ShareLanguagesFailure::rejected(APIError::loggableCode(s->code));
  }
  if (const auto* d = error.as<APIError::AccountDeletion>()) {
    return ShareLanguagesFailure::rejected(APIError::loggableCode(d->code));
  }
  if (error.as<APIError::Transport>())
    return ShareLanguagesFailure::network(QStringLiteral("network"));
  if (error.as<APIError::Decoding>())
    return ShareLanguagesFailure::network(QStringLiteral("DECODING"));
  return ShareLanguagesFailure::rejected(QStringLiteral("UNAUTHORIZED"));
}

}  // namespace quor
