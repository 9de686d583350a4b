/*
 * Carries HTTP requests over Qt and follows redirects by hand, so that every target is checked
 * before anything is sent to it. HttpSession::data loops over hops; oneHop sends one request,
 * gathers the body up to its cap and returns either an answer or an answer with a redirect target.
 * An HTTP error status is a normal answer, and only a broken transfer becomes a TransportError.
 * Network managers are kept one per thread and shared with the calls in flight.
 */
#include "api/http_transport.h"

#include "api/api_error.h"
#include "core/log/log.h"

#include <qcoro/qcoronetworkreply.h>

#include <QHash>
#include <QHostAddress>
#include <QMetaObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSslConfiguration>
#include <QThread>

#include <mutex>

namespace quor {

namespace {

// Keeps the reads of a reply small, so that a cap is enforced while the body arrives.
constexpr qint64 kReadBufferSize = 64 * 1024;

// Turns Qt's error into a URLError code. A failed handshake alone does not say why, so
// certificateRejected, set by the sslErrors signal, separates an untrusted certificate from other
// TLS failures.
int urlErrorFor(QNetworkReply::NetworkError error, bool certificateRejected) {
  using E = QNetworkReply;
  switch (error) {
    case E::ConnectionRefusedError:
      return URLError::cannotConnectToHost;
    case E::RemoteHostClosedError:
      return URLError::networkConnectionLost;
    case E::HostNotFoundError:
      return URLError::cannotFindHost;
    case E::TimeoutError:
    case E::OperationCanceledError:  // the transfer timeout aborts the reply
      return URLError::timedOut;
    case E::SslHandshakeFailedError:
      return certificateRejected ? URLError::serverCertificateUntrusted
                                 : URLError::secureConnectionFailed;
    case E::TemporaryNetworkFailureError:
    case E::NetworkSessionFailedError:
      return URLError::notConnectedToInternet;
    case E::ProtocolUnknownError:
      return URLError::unsupportedURL;
    case E::ProtocolFailure:
      return URLError::badServerResponse;
    case E::UnknownContentError:
      return URLError::cannotDecodeContentData;
    default:
      return URLError::unknown;
  }
}

// Qt turns an error status of the answer into an error code of 201 or above (400 into
// ProtocolInvalidOperationError, 503 into ServiceUnavailableError, ...); those answers are the
// backend's. The same codes on an answer of a lower status are the transfer's (a body past the
// decompression limit), as are the connection's codes below 201.
bool isStatusError(QNetworkReply::NetworkError error, int status) {
  return error >= QNetworkReply::ContentAccessDenied && status >= 400;
}

// Accepts the name localhost or a literal loopback address. QHostAddress only parses literals, so
// other names are not looked up and give false.
bool isLoopbackHost(const QString& host) {
  if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

struct HopResult {
  TransportReply reply;
  std::optional<QUrl> redirectTo;
};

// Filled by the signal handlers and read by oneHop once the reply has finished.
struct ReadState {
  QByteArray body;
  bool capped = false;
  bool certificateRejected = false;
};

// Runs on each readyRead and once more after the finish. It reads even when already capped, to
// drain the buffer, and then drops the chunk.
void takeAvailable(QNetworkReply* reply, ReadState& state, std::optional<std::int64_t> limit) {
  // An aborted reply is closed and can no longer be read.
  if (!reply->isOpen()) return;
  const QByteArray chunk = reply->readAll();
  if (state.capped) return;
  if (limit && state.body.size() + chunk.size() > *limit) {
    // Keeps one byte more than the limit, so an overrun can be told from an exact fit. With a
    // limit of 4096, 4000 bytes held and a chunk of 200, it adds 97 and ends at 4097.
    state.body.append(chunk.left(static_cast<qsizetype>(*limit + 1 - state.body.size())));
    state.capped = true;
    // Aborting from inside readyRead would resume the awaiting coroutine inside the signal.
    QMetaObject::invokeMethod(reply, &QNetworkReply::abort, Qt::QueuedConnection);
    return;
  }
  state.body.append(chunk);
}

QCoro::Task<std::expected<HopResult, TransportError>> oneHop(const HTTPRequest& request,
                                                             const HttpSessionOptions& options,
                                                             QNetworkAccessManager& manager) {
  QNetworkRequest q(request.url);
  const auto timeout = options.timeoutOverride.value_or(request.timeout);
  // Qt takes milliseconds and restarts the count whenever data moves, so this bounds a stall and
  // not the whole transfer; each hop gets it anew.
  q.setTransferTimeout(static_cast<int>(timeout.count()));
  // Qt must not follow a redirect itself, or the checks and header removal in data() would be
  // bypassed.
  q.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
  q.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
  // The backend client keeps no cookies: a cookie would reach every port of the host.
  q.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
  q.setAttribute(QNetworkRequest::CookieSaveControlAttribute, QNetworkRequest::Manual);
  q.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                 request.cachePolicy == CachePolicy::reloadIgnoringLocalCacheData
                     ? QNetworkRequest::AlwaysNetwork
                     : QNetworkRequest::PreferNetwork);
  for (const auto& [name, value] : request.headers) {
    q.setRawHeader(name, value);
  }
  if (!options.extraCaCertificates.isEmpty() && request.url.scheme() == QLatin1String("https")) {
    // Starts from the default configuration, so the extra authorities add to the usual ones
    // instead of replacing them.
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    ssl.addCaCertificates(options.extraCaCertificates);
    q.setSslConfiguration(ssl);
  }

  QNetworkReply* reply = request.body ? manager.sendCustomRequest(q, request.method, *request.body)
                                      : manager.sendCustomRequest(q, request.method);
  reply->setReadBufferSize(kReadBufferSize);
  // Shared with the handlers below, so it stays valid for as long as either of them is connected.
  auto state = std::make_shared<ReadState>();
  const auto limit = request.maxResponseBytes;
  QObject::connect(reply, &QNetworkReply::readyRead, reply,
                   [reply, state, limit] { takeAvailable(reply, *state, limit); });
  // Only records the cause. The errors are not ignored, so Qt still fails the handshake.
  QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                   [state](const QList<QSslError>&) { state->certificateRejected = true; });

  co_await reply;
  // Picks up bytes that arrived with the finish and were not yet read.
  takeAvailable(reply, *state, limit);
  reply->deleteLater();

  const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
  // No status means that no HTTP answer came at all, so there is nothing to return but the error.
  if (!statusAttribute.isValid()) {
    co_return std::unexpected(
        TransportError{urlErrorFor(reply->error(), state->certificateRejected)});
  }
  // A capped reply ends in an error because of our own abort; it is let through with its shortened
  // body.
  if (!state->capped && reply->error() != QNetworkReply::NoError &&
      !isStatusError(reply->error(), statusAttribute.toInt())) {
    // A connection that broke while the body arrived, or a body that could not be decoded (one
    // past the decompression limit): the body is not the answer.
    co_return std::unexpected(
        TransportError{urlErrorFor(reply->error(), state->certificateRejected)});
  }

  HopResult result;
  result.reply.body = std::move(state->body);
  result.reply.response.status = statusAttribute.toInt();
  result.reply.response.url = request.url;
  for (const auto& pair : reply->rawHeaderPairs()) {
    result.reply.response.headers.append(pair);
  }
  const int status = result.reply.response.status;
  if (!state->capped &&
      (status == 301 || status == 302 || status == 303 || status == 307 || status == 308)) {
    if (const auto location = result.reply.response.header("Location")) {
      // Location may be relative: /c in answer to a request for /a/b becomes /c on the same host.
      // A redirect status without Location is returned as an ordinary answer.
      result.redirectTo = request.url.resolved(QUrl::fromEncoded(*location));
    }
  }
  co_return result;
}

}  // namespace

struct HttpSession::Managers {
  // Calls in flight hold this too, so a manager goes only once its last reply has finished.
  ~Managers() {
    for (const auto& manager : std::as_const(byThread)) {
      // The last holder may be on another thread, so deletion is left to the event loop of the
      // manager's own thread.
      if (manager) manager->deleteLater();
    }
  }

  std::mutex lock;
  // A QPointer turns null when its manager is deleted, so a new thread that reuses an old thread's
  // address gets a fresh manager.
  QHash<QThread*, QPointer<QNetworkAccessManager>> byThread;

  // A QNetworkAccessManager may be used only on the thread it belongs to, so each calling thread
  // gets its own, made on first use. The lock guards the map, not the manager.
  QNetworkAccessManager& forThisThread() {
    std::lock_guard guard(lock);
    auto& slot = byThread[QThread::currentThread()];
    if (!slot) {
      slot = new QNetworkAccessManager;
      slot->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
      slot->setCache(nullptr);
      // Gone with its thread, whichever ends first.
      QObject::connect(QThread::currentThread(), &QThread::finished, slot, &QObject::deleteLater);
    }
    return *slot;
  }
};

HttpSession::HttpSession(HttpSessionOptions options)
    : options_(std::move(options)), managers_(std::make_shared<Managers>()) {}

// Returns the first match, ignoring case. A header present with an empty value gives an empty
// array, not nullopt.
std::optional<QByteArray> headerValue(const HeaderList& headers, QByteArrayView name) {
  for (const auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

bool isSafeHeaderValue(QByteArrayView value) {
  for (const char c : value) {
    // Where char is signed, a UTF-8 byte such as 0xC3 would be negative and fail the test below;
    // unsigned, it passes. Tab, CR and LF are refused.
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) return false;
  }
  return true;
}

// Overwrites the first header of that name in any case, keeping its place and spelling, or appends
// a new one.
void HTTPRequest::setHeader(const QByteArray& name, const QByteArray& value) {
  for (auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) {
      v = value;
      return;
    }
  }
  headers.append({name, value});
}

// Removes every header of that name, not just the first.
void HTTPRequest::removeHeader(QByteArrayView name) {
  headers.removeIf(
      [&](const auto& pair) { return pair.first.compare(name, Qt::CaseInsensitive) == 0; });
}

// Allows https to any host and plain http to this machine only.
bool isSecureOrLoopback(const QUrl& url) {
  if (!url.isValid() || url.host().isEmpty()) return false;
  if (url.scheme() == QLatin1String("https")) return true;
  return url.scheme() == QLatin1String("http") && isLoopbackHost(url.host());
}

// An absent port counts as the scheme's default, so an https URL without a port matches the same
// host with port 443.
bool isSameOrigin(const QUrl& a, const QUrl& b) {
  const auto defaultPort = [](const QUrl& u) {
    return u.scheme() == QLatin1String("https") ? 443 : 80;
  };
  return a.scheme().compare(b.scheme(), Qt::CaseInsensitive) == 0 &&
         a.host().compare(b.host(), Qt::CaseInsensitive) == 0 &&
         a.port(defaultPort(a)) == b.port(defaultPort(b));
}

QCoro::Task<TransportResult> HttpSession::data(HTTPRequest request) const {
  // Copied because the session may be destroyed while this coroutine is suspended.
  const HttpSessionOptions options = options_;
  // Held by the call, so the manager outlives a session released while the call runs.
  const auto managers = managers_;
  QPointer<QNetworkAccessManager> manager = &managers->forThisThread();
  if (!isSecureOrLoopback(request.url)) {
    co_return std::unexpected(TransportError{URLError::badURL});
  }
  for (int hop = 0;; ++hop) {
    // The manager is deleted when its thread finishes, which can happen between two hops.
    if (!manager) co_return std::unexpected(TransportError{URLError::cancelled});
    auto result = co_await oneHop(request, options, *manager);
    if (!result) co_return std::unexpected(result.error());
    if (!result->redirectTo) co_return std::move(result->reply);
    // With maxRedirects at 5, hops 0 to 4 may redirect, so up to six requests go out; a redirect
    // from the sixth is an error. At 0 the first redirect fails.
    if (hop >= options.maxRedirects) {
      co_return std::unexpected(TransportError{URLError::httpTooManyRedirects});
    }
    const QUrl target = *result->redirectTo;
    // Needed besides the check below, which would accept a step from https to http on a loopback
    // host.
    const bool downgrade =
        request.url.scheme() == QLatin1String("https") && target.scheme() != QLatin1String("https");
    if (!isSecureOrLoopback(target) || downgrade) {
      log::error(Log::api(), "redirect refused scheme=%1", pub(target.scheme()));
      co_return std::unexpected(TransportError{URLError::badServerResponse});
    }
    // The credentials must not reach another origin. Once removed they stay off, even if a later
    // hop leads back to the first host.
    if (!isSameOrigin(request.url, target)) {
      request.removeHeader(kAuthorizationHeader);
      request.removeHeader(kDeviceTokenHeader);
    }
    const int status = result->reply.response.status;
    // A 303 makes any method a GET, while 301 and 302 do so only for POST: a PUT answered with 302
    // is repeated as PUT with its body. 307 and 308 change nothing.
    if (status == 303 || ((status == 301 || status == 302) && request.method == "POST")) {
      request.method = "GET";
      request.body.reset();
      request.removeHeader("Content-Type");
    }
    // Set last, because the checks above compare the old URL with the target.
    request.url = target;
  }
}

}  // namespace quor
