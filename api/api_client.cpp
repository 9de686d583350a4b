/*
 * Every call runs through perform, which chains bearerToken, makeRequest, runTransport and
 * checkResponseSize, and goes through the same steps a second time when an endpoint with an
 * account token is answered 401. Each step hands back a value or an APIError, and the first error
 * ends the call. No state is kept between calls, so tokens are asked for anew in each exchange.
 * Apart from that 401, perform passes statuses on unjudged; sendUnparsed and sendReturningErrors
 * decide what they mean.
 */
#include "api/api_client.h"

#include "core/log/log.h"

namespace quor {

namespace {

constexpr std::chrono::milliseconds kRequestTimeout{60'000};

// Joins by text, because resolving a path with a leading slash against the base would replace the
// base's own path. A base path "/v1/" and "/me" give "/v1/me". The endpoint's path must bring its
// leading slash, and setPath takes it as decoded text, so a "%" in it is a literal percent sign.
QUrl appendingPath(const QUrl& base, const QString& path) {
  QUrl url = base;
  QString basePath = base.path();
  while (basePath.endsWith(u'/')) basePath.chop(1);
  url.setPath(basePath + path);
  return url;
}

}  // namespace

// Both providers succeed with no value, so makeRequest leaves the identity headers out and the
// request still goes ahead.
AuthHeaders AuthHeaders::none() {
  return AuthHeaders{
      [](bool) -> QCoro::Task<BearerResult> { co_return std::optional<QString>{}; },
      []() -> QCoro::Task<std::optional<QString>> { co_return std::nullopt; },
  };
}

QByteArray encodeQuery(const QList<QueryItem>& items) {
  // "&", "=", "+" and "%" are absent from this list and so get encoded; a value can't end its pair
  // early.
  static const QByteArray kKeep = "-._~!$'()*,;:@/?";
  QByteArray out;
  for (const auto& item : items) {
    if (!out.isEmpty()) out.append('&');
    out.append(QUrl::toPercentEncoding(item.name, kKeep));
    // An item without a value is written as its bare name, one with an empty value as "name=". For
    // example q="a+b" followed by a valueless flag gives "q=a%2Bb&flag".
    if (item.value) {
      out.append('=');
      out.append(QUrl::toPercentEncoding(*item.value, kKeep));
    }
  }
  return out;
}

std::optional<APIError> checkResponseSize(const QByteArray& body, const Endpoint& endpoint) {
  if (!endpoint.maxResponseBytes) return std::nullopt;
  // A body of exactly the cap passes: with a cap of 1024, 1024 bytes are accepted and 1025 are an
  // error.
  if (body.size() > *endpoint.maxResponseBytes) {
    return APIError::decoding(
        QStringLiteral("response exceeds %1 bytes").arg(*endpoint.maxResponseBytes));
  }
  return std::nullopt;
}

// An empty optional is a success and means "send without a token"; an error means the request must
// not be sent at all.
QCoro::Task<APIResult<std::optional<QString>>> APIClient::bearerToken(const Endpoint& endpoint,
                                                                      bool forceRefresh) const {
  if (!endpoint.requiresAuth) co_return std::optional<QString>{};
  if (!headers_.bearer) co_return std::optional<QString>{};
  auto token = co_await headers_.bearer(forceRefresh);
  if (!token) {
    // Being offline is kept apart from being signed out: only the other reasons become
    // unauthorized.
    if (token.error().reason == BearerUnavailable::Reason::unreachable)
      co_return std::unexpected(APIError::transport(URLError::notConnectedToInternet));
    co_return std::unexpected(APIError::unauthorized());
  }
  co_return *token;
}

QCoro::Task<APIResult<HTTPRequest>> APIClient::makeRequest(Endpoint endpoint,
                                                           std::optional<QString> token) const {
  QUrl url = appendingPath(baseURL_, endpoint.path);
  if (!url.isValid()) co_return std::unexpected(APIError::transport(URLError::badURL));
  if (!endpoint.query.isEmpty()) {
    // The query is already encoded. StrictMode takes it as it stands and makes the URL invalid if
    // it is malformed, hence the second validity check.
    url.setQuery(QString::fromLatin1(encodeQuery(endpoint.query)), QUrl::StrictMode);
    if (!url.isValid()) co_return std::unexpected(APIError::transport(URLError::badURL));
  }
  // Tokens travel only over https (or to this machine).
  if (!isSecureOrLoopback(url)) co_return std::unexpected(APIError::transport(URLError::badURL));

  HTTPRequest request;
  request.url = url;
  request.timeout = kRequestTimeout;
  request.method = toString(endpoint.method).toLatin1();
  request.cachePolicy = endpoint.cachePolicy;
  request.maxResponseBytes = endpoint.maxResponseBytes;
  request.setHeader("Accept", "application/json");
  for (const auto& [name, value] : endpoint.headers) {
    // A refused value costs only its own header, not the request. The log names the header and
    // leaves the value out.
    if (!isSafeHeaderValue(value)) {
      log::error(Log::api(), "header dropped name=%1 reason=control_character",
                 pub(QString::fromLatin1(name)));
      continue;
    }
    request.setHeader(name, value);
  }
  // Without a token the request goes out with no Authorization header, and the server's answer
  // decides.
  if (endpoint.requiresAuth && token) {
    const QByteArray value = "Bearer " + token->toUtf8();
    if (isSafeHeaderValue(value)) {
      request.setHeader(kAuthorizationHeader, value);
    } else {
      log::error(Log::api(), "header dropped name=%1 reason=control_character",
                 pub(QString::fromLatin1(kAuthorizationHeader)));
    }
  }
  if (endpoint.requiresDevice && headers_.deviceToken) {
    if (const auto device = co_await headers_.deviceToken()) {
      const QByteArray value = device->toUtf8();
      if (isSafeHeaderValue(value)) {
        request.setHeader(kDeviceTokenHeader, value);
      } else {
        log::error(Log::api(), "header dropped name=%1 reason=control_character",
                   pub(QString::fromLatin1(kDeviceTokenHeader)));
      }
    }
  }
  if (endpoint.body) {
    request.setHeader("Content-Type", "application/json");
    request.body = json::dump(json::withSnakeCaseKeys(*endpoint.body));
  }
  co_return request;
}

QCoro::Task<APIResult<TransportReply>> APIClient::runTransport(HTTPRequest request) const {
  if (!transport_) co_return std::unexpected(APIError::transport(URLError::unknown));
  auto reply = co_await transport_(std::move(request));
  if (!reply) co_return std::unexpected(APIError::transport(reply.error().code));
  co_return std::move(*reply);
}

QCoro::Task<APIResult<TransportReply>> APIClient::perform(Endpoint endpoint) const {
  auto token = co_await bearerToken(endpoint, false);
  if (!token) co_return std::unexpected(token.error());
  // The endpoint is copied here, not moved, because the retry below builds its request from it
  // again.
  auto request = co_await makeRequest(endpoint, *token);
  if (!request) co_return std::unexpected(request.error());
  auto reply = co_await runTransport(std::move(*request));
  if (!reply) co_return std::unexpected(reply.error());
  // The size is checked before the status, so an oversized 401 is a decoding error and causes no
  // retry.
  if (auto tooLong = checkResponseSize(reply->body, endpoint)) co_return std::unexpected(*tooLong);
  // A 401 from an endpoint without an account token is returned like any other reply, as a new
  // token would change nothing.
  if (reply->response.status != 401 || !endpoint.requiresAuth) co_return std::move(*reply);

  auto fresh = co_await bearerToken(endpoint, true);
  if (!fresh) co_return std::unexpected(fresh.error());
  auto retry = co_await makeRequest(endpoint, *fresh);
  if (!retry) co_return std::unexpected(retry.error());
  auto second = co_await runTransport(std::move(*retry));
  if (!second) co_return std::unexpected(second.error());
  if (auto tooLong = checkResponseSize(second->body, endpoint)) co_return std::unexpected(*tooLong);
  // A second 401 ends the call as unauthorized, so callers of perform never see a 401 reply from
  // an endpoint that requires an account token.
  if (second->response.status == 401) co_return std::unexpected(APIError::unauthorized());
  co_return std::move(*second);
}

QCoro::Task<APIResult<UnparsedResponse>> APIClient::sendUnparsed(Endpoint endpoint) const {
  auto reply = co_await perform(endpoint);
  if (!reply) co_return std::unexpected(reply.error());
  const int status = reply->response.status;
  // 304 counts as success although it is outside 2xx; the status is passed along so the caller can
  // tell "not modified" from a new body.
  if (status == 304 || (status >= 200 && status <= 299)) {
    co_return UnparsedResponse{status, std::move(reply->body)};
  }
  co_return std::unexpected(mapErrorResponse(status, reply->body));
}

QCoro::Task<APIResult<UnparsedResponse>> APIClient::sendReturningErrors(Endpoint endpoint) const {
  auto reply = co_await perform(endpoint);
  if (!reply) co_return std::unexpected(reply.error());
  co_return UnparsedResponse{reply->response.status, std::move(reply->body)};
}

Transport APIClient::urlSessionTransport(std::shared_ptr<const HttpSession> session) {
  // The captured pointer shares ownership, so the session lives at least as long as the transport.
  return [session = std::move(session)](HTTPRequest request) -> QCoro::Task<TransportResult> {
    // The session is a parameter of this frame, so it outlives the call.
    return session->data(std::move(request));
  };
}

std::shared_ptr<const HttpSession> APIClient::sharedSession() {
  // Created on the first call and held by this static until the program exits; later calls share
  // it.
  static const std::shared_ptr<const HttpSession> session = std::make_shared<HttpSession>();
  return session;
}

}  // namespace quor
