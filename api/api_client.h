#pragma once

// The backend client: one request pipeline for every endpoint. It builds the request, attaches
// the identity headers the endpoint asks for, runs the transport with the endpoint's response
// cap, retries once after a 401 with a freshly forced account token, and turns the answer into
// the endpoint's response or an APIError.

#include "api/api_error.h"
#include "api/auth_headers.h"
#include "api/endpoint.h"
#include "api/http_transport.h"

#include <qcoro/qcorotask.h>

#include <QByteArray>
#include <QUrl>

#include <expected>
#include <memory>

namespace quor {

// Status and raw body of a call whose body the caller reads itself.
struct UnparsedResponse {
  int status = 0;
  QByteArray body;
  bool operator==(const UnparsedResponse&) const = default;
};

template <typename T>
using APIResult = std::expected<T, APIError>;

class APIClient {
 public:
  APIClient(QUrl baseURL, Transport transport, AuthHeaders headers)
      : baseURL_(std::move(baseURL)),
        transport_(std::move(transport)),
        headers_(std::move(headers)) {}

  const QUrl& baseURL() const { return baseURL_; }
  const Transport& transport() const { return transport_; }
  const AuthHeaders& headers() const { return headers_; }

  // A 2xx answer decoded as the endpoint's response.
  template <EndpointType E>
  QCoro::Task<APIResult<typename E::Response>> send(E endpoint) const {
    using R = typename E::Response;
    const Endpoint plain = endpoint;
    auto reply = co_await perform(plain);
    if (!reply) co_return std::unexpected(reply.error());
    const int status = reply->response.status;
    if (status < 200 || status > 299)
      co_return std::unexpected(mapErrorResponse(status, reply->body));
    if (status == 204 || reply->body.isEmpty()) {
      if constexpr (std::is_same_v<R, EmptyResponse>) {
        co_return EmptyResponse{};
      } else {
        co_return std::unexpected(APIError::decoding(
            QStringLiteral("empty body for ") +
            QString::fromLatin1(ResponseCoding<R>::name.data(), ResponseCoding<R>::name.size())));
      }
    }
    auto decoded = decodeBody<R>(reply->body);
    if (!decoded) co_return std::unexpected(decoded.error());
    co_return std::move(*decoded);
  }

  // 2xx and 304 answers raw; any other status is an error.
  QCoro::Task<APIResult<UnparsedResponse>> sendUnparsed(Endpoint endpoint) const;
  // Any status raw; only failures of the exchange itself are errors.
  QCoro::Task<APIResult<UnparsedResponse>> sendReturningErrors(Endpoint endpoint) const;

  // One exchange with its single retry after a 401.
  QCoro::Task<APIResult<TransportReply>> perform(Endpoint endpoint) const;
  // The finished request for the endpoint with the given account token.
  QCoro::Task<APIResult<HTTPRequest>> makeRequest(Endpoint endpoint,
                                                  std::optional<QString> token) const;

  // Decodes an answer's bytes as R with the snake_case key conversion.
  template <typename R>
  static APIResult<R> decodeBody(const QByteArray& body) {
    const auto parsed = json::parse(body);
    if (!parsed) {
      return std::unexpected(
          APIError::decoding(QStringLiteral("The given data was not valid JSON.")));
    }
    auto decoded = ResponseCoding<R>::decode(*parsed);
    if (!decoded)
      return std::unexpected(
          APIError::decoding(QString::fromStdString(decoded.error().description)));
    return std::move(*decoded);
  }

  // The transport over a session, and the application's one session (no response cache).
  static Transport urlSessionTransport(std::shared_ptr<const HttpSession> session);
  static std::shared_ptr<const HttpSession> sharedSession();

 private:
  QCoro::Task<APIResult<std::optional<QString>>> bearerToken(const Endpoint& endpoint,
                                                             bool forceRefresh) const;
  QCoro::Task<APIResult<TransportReply>> runTransport(HTTPRequest request) const;

  QUrl baseURL_;
  Transport transport_;
  AuthHeaders headers_;
};

// A body longer than the endpoint's cap, as the error the client reports.
std::optional<APIError> checkResponseSize(const QByteArray& body, const Endpoint& endpoint);

// Query values with every character outside the unreserved set and a few path-safe ones
// percent-encoded; "+" in particular, which servers would read as a space.
QByteArray encodeQuery(const QList<QueryItem>& items);

}  // namespace quor
