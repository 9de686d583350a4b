/*
 * Requests a session from the backend and turns the answer into a credential for the proxy. The
 * provider's credential call runs the whole path: it sends a StartSession, maps a failed call
 * through credentialError, and filters the returned session id through serverSessionId.
 */
#include "api/session/start_session.h"

namespace quor {

Json StartSessionBody::toJson() const {
  Json object = Json::object();
  object["timezone"] = json::string(timezone);
  // With no source language the key is left out, not sent as null.
  if (sourceLanguage) object["sourceLanguage"] = sourceLanguage->toJson();
  object["targetLanguage"] = targetLanguage.toJson();
  return object;
}

// All three strings are required, and the first one that fails ends the decoding with its error.
Decoded<StartSessionResponse> StartSessionResponse::fromJson(const Json& value) {
  if (auto object = json::requireObject(value); !object) return std::unexpected(object.error());
  auto sessionId = json::requireString(value, "sessionId");
  if (!sessionId) return std::unexpected(sessionId.error());
  auto ticket = json::requireString(value, "wsTicket");
  if (!ticket) return std::unexpected(ticket.error());
  auto expiresAt = json::requireString(value, "expiresAt");
  if (!expiresAt) return std::unexpected(expiresAt.error());
  return StartSessionResponse{*sessionId, *ticket, *expiresAt};
}

StartSession::StartSession(QString timezone, std::optional<LanguageCode> sourceLanguage,
                           LanguageCode targetLanguage) {
  method = HTTPMethod::post;
  path = QStringLiteral("/api/v2/session/start");
  body = StartSessionBody{std::move(timezone), std::move(sourceLanguage), std::move(targetLanguage)}
             .toJson();
  requiresAuth = true;
  requiresDevice = true;
  maxResponseBytes = kMaxResponseBytes;
}

// The server's code is tested before the status, so EMAIL_NOT_VERIFIED wins even with status 429.
// An error of none of the tested kinds becomes notSignedIn.
CredentialError credentialError(const APIError& error) {
  if (const auto* server = error.as<APIError::Server>()) {
    if (server->code == u"EMAIL_NOT_VERIFIED") return CredentialError::emailNotVerified();
    if (server->status == 429) return CredentialError::rateLimited();
    return CredentialError::server(server->code);
  }
  if (const auto* deletion = error.as<APIError::AccountDeletion>()) {
    return CredentialError::server(deletion->code);
  }
  if (error.as<APIError::Transport>()) return CredentialError::network();
  if (error.as<APIError::Decoding>()) {
    return CredentialError::server(CredentialError::kDecoding.toString());
  }
  return CredentialError::notSignedIn();
}

std::optional<QString> ProxyCredentialProvider::serverSessionId(const QString& sessionId) {
  const QByteArray bytes = sessionId.toUtf8();
  // The length counts UTF-8 bytes, not characters.
  if (bytes.isEmpty() || bytes.size() > 64) return std::nullopt;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Space (0x20) and DEL (0x7F) fall just outside the range, and the bytes of a non-ASCII
    // character are 0x80 or above, so they fail too.
    if (u < 0x21 || u > 0x7E) return std::nullopt;
  }
  return sessionId;
}

QCoro::Task<std::expected<SessionCredential, CredentialError>> ProxyCredentialProvider::credential(
    SessionRequest request) {
  // Copies: the provider may be released while the call is in flight.
  const APIClient api = api_;
  const QUrl proxyURL = proxyURL_;
  // Calling an empty std::function would throw, so without one the timezone is an empty string.
  const QString timezone = timeZone_ ? timeZone_() : QString();
  auto answer = co_await api.send(
      StartSession(timezone, request.pair().source.code(), request.pair().target));
  if (!answer) co_return std::unexpected(credentialError(answer.error()));
  // An unusable session id does not fail the credential; it only arrives as none.
  co_return SessionCredential{proxyURL, answer->wsTicket, serverSessionId(answer->sessionId)};
}

}  // namespace quor
