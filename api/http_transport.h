#pragma once

// The HTTP layer under the backend client: a finished request in, status, headers and body out,
// or a URL-loading error code. The session reads answers while they arrive and stops at a cap,
// follows redirects itself so that identity headers never leave their origin, and keeps no
// response cache.

#include "api/endpoint.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace quor {

using HeaderList = QList<std::pair<QByteArray, QByteArray>>;

// Header names are compared without regard to letter case.
std::optional<QByteArray> headerValue(const HeaderList& headers, QByteArrayView name);

// Whether a value from outside may go into a header: no CR, LF, NUL or other control character.
bool isSafeHeaderValue(QByteArrayView value);

// Headers that identify the user or the installation; they stay on their origin.
inline constexpr char kAuthorizationHeader[] = "Authorization";
inline constexpr char kDeviceTokenHeader[] = "X-Device-Token";

struct HTTPRequest {
  QUrl url;
  QByteArray method = "GET";
  HeaderList headers;
  std::optional<QByteArray> body;
  std::chrono::milliseconds timeout{60'000};
  CachePolicy cachePolicy = CachePolicy::useProtocolCachePolicy;
  // The transport reads no further than one byte past this many bytes of body, then aborts.
  std::optional<std::int64_t> maxResponseBytes;

  // Sets or replaces the header of that name.
  void setHeader(const QByteArray& name, const QByteArray& value);
  void removeHeader(QByteArrayView name);
  std::optional<QByteArray> header(QByteArrayView name) const { return headerValue(headers, name); }
};

struct HTTPResponse {
  int status = 0;
  HeaderList headers;
  // Where the answer finally came from, after redirects.
  QUrl url;

  std::optional<QByteArray> header(QByteArrayView name) const { return headerValue(headers, name); }
};

struct TransportReply {
  QByteArray body;
  HTTPResponse response;
};

struct TransportError {
  int code = -1;  // a URLError code
  bool operator==(const TransportError&) const = default;
};

using TransportResult = std::expected<TransportReply, TransportError>;
using Transport = std::function<QCoro::Task<TransportResult>(HTTPRequest)>;

// Whether the address may carry tokens: https, or http to a loopback host.
bool isSecureOrLoopback(const QUrl& url);
bool isSameOrigin(const QUrl& a, const QUrl& b);

struct HttpSessionOptions {
  // Trust anchors beside the system's (a test CA).
  QList<QSslCertificate> extraCaCertificates;
  // Replaces every request's timeout (tests of time-outs).
  std::optional<std::chrono::milliseconds> timeoutOverride;
  int maxRedirects = 10;
};

// Requests over one QNetworkAccessManager per thread, made on first use on that thread. Sessions
// share no connections, so what one session trusts never serves another.
class HttpSession {
 public:
  explicit HttpSession(HttpSessionOptions options = {});
  HttpSession(const HttpSession&) = delete;
  HttpSession& operator=(const HttpSession&) = delete;

  QCoro::Task<TransportResult> data(HTTPRequest request) const;

  const HttpSessionOptions& options() const { return options_; }

  struct Managers;

 private:
  HttpSessionOptions options_;
  std::shared_ptr<Managers> managers_;
};

}  // namespace quor
