#pragma once

// The backend call that issues a speech stream's credential, and the provider the engine asks
// for one before every stream it opens.

#include "api/api_client.h"
#include "api/endpoint.h"
#include "core/session/languages.h"
#include "core/session/session_types.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quor {

struct StartSessionBody {
  QString timezone;
  std::optional<LanguageCode> sourceLanguage;
  LanguageCode targetLanguage;

  Json toJson() const;
  bool operator==(const StartSessionBody&) const = default;
};

struct StartSessionResponse {
  static constexpr std::string_view kTypeName = "StartSessionResponse";
  QString sessionId;
  QString wsTicket;
  QString expiresAt;

  static Decoded<StartSessionResponse> fromJson(const Json& value);
  bool operator==(const StartSessionResponse&) const = default;
};

struct StartSession : Endpoint {
  using Response = StartSessionResponse;
  // A credential answer is small; a cap keeps a runaway answer out of memory.
  static constexpr std::int64_t kMaxResponseBytes = 65536;

  StartSession(QString timezone, std::optional<LanguageCode> sourceLanguage,
               LanguageCode targetLanguage);
};

// The credential failure for a failed backend call.
CredentialError credentialError(const APIError& error);

class ProxyCredentialProvider final : public SessionCredentialProviding {
 public:
  ProxyCredentialProvider(APIClient api, QUrl proxyURL, std::function<QString()> timeZone)
      : api_(std::move(api)), proxyURL_(std::move(proxyURL)), timeZone_(std::move(timeZone)) {}

  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest request) override;

  // The backend's session id when it is 1 to 64 visible ASCII bytes; none otherwise.
  static std::optional<QString> serverSessionId(const QString& sessionId);

 private:
  APIClient api_;
  QUrl proxyURL_;
  std::function<QString()> timeZone_;
};

}  // namespace quor
