/*
 * Runs a browser sign-in from authorization page to tokens. signIn() starts a loopback listener,
 * draws a fresh state and PKCE verifier and opens the browser; the redirect arrives through
 * onConnection() at onRequest(), which checks it and hands the code to exchange(). Success,
 * failure, cancellation and time-out all go through finish(), which releases the listener and
 * timer and runs the completion. flow_ changes at each start and end, so a delayed callback
 * compares the number it saved and does nothing when its flow is over.
 */
#include "QuorFirebase/google_sign_in.h"

#include <QCryptographicHash>
#include <QDesktopServices>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrlQuery>

#include <vector>

namespace quor {
namespace {

// Limit on a request head that has not yet ended; onRequest() peeks one byte more to tell "too
// large" from "just full".
constexpr qint64 kMaxRequestBytes = 16 * 1024;

ForeignError googleError(int code, QString description) {
  return ForeignError{QString::fromLatin1(kGoogleSignInErrorDomain), code, std::move(description)};
}

// https, or http to a loopback host (the test stand-ins).
bool isSafeEndpoint(const QUrl& url) {
  if (url.scheme() == u"https") return true;
  if (url.scheme() != u"http") return false;
  const QHostAddress address(url.host());
  return url.host() == u"localhost" || (!address.isNull() && address.isLoopback());
}

// `text` goes into the page unescaped, so callers pass fixed sentences and nothing taken from the
// request.
void respond(QTcpSocket* socket, int status, const QByteArray& reason, const QByteArray& text) {
  const QByteArray page =
      "<!doctype html><meta charset=utf-8><title>QuorTranslate</title><p>" + text + "</p>";
  socket->write("HTTP/1.1 " + QByteArray::number(status) + " " + reason +
                "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                "Connection: close\r\nContent-Length: " +
                QByteArray::number(page.size()) + "\r\n\r\n" + page);
  // Closes only after the pending bytes are written, so the page is not cut off.
  socket->disconnectFromHost();
}

}  // namespace

QString randomURLSafe(int bytes) {
  // Rounds up to whole 32-bit words, as the generator fills words: 5 bytes need 2 words, of which
  // the last 3 bytes go unused.
  std::vector<quint32> words(static_cast<std::size_t>((bytes + 3) / 4));
  QRandomGenerator::system()->generate(words.begin(), words.end());
  QByteArray raw(reinterpret_cast<const char*>(words.data()), bytes);
  return QString::fromLatin1(
      raw.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString pkceChallenge(const QString& verifier) {
  // The hash covers the verifier's text as it is sent, not the bytes it encodes. The 32-byte
  // digest becomes 43 characters.
  const QByteArray digest =
      QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256);
  return QString::fromLatin1(
      digest.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

GoogleSignIn::GoogleSignIn(QNetworkAccessManager* network, QObject* parent)
    : QObject(parent),
      browser_([](const QUrl& url) { return QDesktopServices::openUrl(url); }),
      network_(network) {
  // A manager made here is a child of this object; one passed in stays with its owner and is only
  // watched through the QPointer.
  if (!network_) network_ = new QNetworkAccessManager(this);
}

GoogleSignIn::~GoogleSignIn() {
  // The completion may reach objects that are going away too; a destroyed flow says nothing.
  completion_ = nullptr;
}

void GoogleSignIn::setConfiguration(GoogleSignInConfiguration configuration) {
  // Call this before signIn(): exchange() reads the client and token endpoint when the redirect
  // arrives, so a change in mid-flow would reach the exchange.
  configuration_ = std::move(configuration);
}

void GoogleSignIn::setBrowser(Browser browser) { browser_ = std::move(browser); }

bool GoogleSignIn::handle(const QUrl&) { return false; }

quint16 GoogleSignIn::listenerPort() const {
  // Turns 0 as soon as a redirect is accepted, although the flow is still pending until the code
  // is exchanged.
  return server_ && server_->isListening() ? server_->serverPort() : 0;
}

void GoogleSignIn::signIn(std::function<void(GoogleSignInAnswer)> completion) {
  // The earlier completion runs here, inside this call, before the new one is stored.
  if (completion_) cancel();
  completion_ = std::move(completion);
  const quint64 flow = ++flow_;
  if (configuration_.clientID.isEmpty() || !isSafeEndpoint(configuration_.authorizationEndpoint) ||
      !isSafeEndpoint(configuration_.tokenEndpoint)) {
    // Failures found during the start are reported from the event loop, so the new completion
    // never runs before signIn() returns. If the flow was cancelled or replaced meanwhile, the
    // numbers differ and nothing is reported twice.
    QTimer::singleShot(0, this, [this, flow] {
      if (flow == flow_)
        finish(std::unexpected(
            googleError(GoogleSignInCode::unknown, QStringLiteral("sign-in is not configured"))));
    });
    return;
  }
  server_ = new QTcpServer(this);
  // Port 0 lets the system pick a free port, which then goes into the redirect URI.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    QTimer::singleShot(0, this, [this, flow] {
      if (flow == flow_)
        finish(std::unexpected(
            googleError(GoogleSignInCode::unknown, QStringLiteral("no loopback listener"))));
    });
    return;
  }
  connect(server_, &QTcpServer::newConnection, this, &GoogleSignIn::onConnection);
  timeout_ = new QTimer(this);
  timeout_->setSingleShot(true);
  connect(timeout_, &QTimer::timeout, this, [this] {
    finish(std::unexpected(googleError(GoogleSignInCode::canceled, QStringLiteral("timed out"))));
  });
  // Covers the whole flow: it keeps running during the code exchange and stops only in finish().
  timeout_->start(configuration_.timeout);

  // 16 bytes give 22 characters. The verifier's 32 bytes give 43, the shortest length PKCE allows.
  state_ = randomURLSafe(16);
  verifier_ = randomURLSafe(32);
  // Kept as a member because the token request must repeat exactly the URI sent to the
  // authorization page.
  redirectURI_ = QStringLiteral("http://127.0.0.1:%1/").arg(server_->serverPort());
  QUrl url = configuration_.authorizationEndpoint;
  // Starts from the endpoint's own query, so parameters already in the configured URL are kept.
  QUrlQuery query(url);
  query.addQueryItem(QStringLiteral("client_id"), configuration_.clientID);
  query.addQueryItem(QStringLiteral("redirect_uri"), redirectURI_);
  query.addQueryItem(QStringLiteral("response_type"), QStringLiteral("code"));
  query.addQueryItem(QStringLiteral("scope"), QStringLiteral("openid email profile"));
  query.addQueryItem(QStringLiteral("state"), state_);
  query.addQueryItem(QStringLiteral("code_challenge"), pkceChallenge(verifier_));
  query.addQueryItem(QStringLiteral("code_challenge_method"), QStringLiteral("S256"));
  query.addQueryItem(QStringLiteral("prompt"), QStringLiteral("select_account"));
  url.setQuery(query);
  if (!browser_ || !browser_(url)) {
    QTimer::singleShot(0, this, [this, flow] {
      if (flow == flow_)
        finish(std::unexpected(
            googleError(GoogleSignInCode::unknown, QStringLiteral("no browser to open"))));
    });
  }
}

void GoogleSignIn::cancel() {
  finish(std::unexpected(googleError(GoogleSignInCode::canceled, QStringLiteral("cancelled"))));
}

void GoogleSignIn::finish(GoogleSignInAnswer answer) {
  // Makes callbacks still on their way stale: a flow started as 1 leaves 2 here, so a token reply
  // that saved 1 is ignored.
  ++flow_;
  if (server_) {
    server_->close();
    server_->deleteLater();
    server_ = nullptr;
  }
  if (timeout_) {
    timeout_->stop();
    // Deleted later because this may be running inside the timer's own timeout signal.
    timeout_->deleteLater();
    timeout_ = nullptr;
  }
  state_.clear();
  verifier_.clear();
  // Emptied before the call and used last, so the completion finds no flow pending and may start a
  // new sign-in.
  auto completion = std::exchange(completion_, nullptr);
  if (completion) completion(std::move(answer));
}

void GoogleSignIn::onConnection() {
  while (server_ && server_->hasPendingConnections()) {
    QTcpSocket* socket = server_->nextPendingConnection();
    // Owned here, not by the listener, so an answer is still written after the listener closes.
    socket->setParent(this);
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onRequest(socket); });
  }
}

void GoogleSignIn::onRequest(QTcpSocket* socket) {
  // Peeking leaves an incomplete head in the socket, so the next readyRead sees it again from its
  // first byte.
  const QByteArray head = socket->peek(kMaxRequestBytes + 1);
  const qsizetype end = head.indexOf("\r\n\r\n");
  if (end < 0) {
    if (head.size() > kMaxRequestBytes) respond(socket, 431, "Request Header Fields Too Large", "");
    return;
  }
  socket->read(end + 4);
  // The request line must have three parts, as in "GET /?state=a&code=b HTTP/1.1".
  const QList<QByteArray> line = head.left(head.indexOf("\r\n")).split(' ');
  if (line.size() != 3 || line[0] != "GET") {
    respond(socket, 405, "Method Not Allowed", "");
    return;
  }
  const QUrl target(QString::fromLatin1(line[1]));
  const QUrlQuery query(target);
  // A request that does not match, such as a browser asking for "/favicon.ico", gets a 400 and
  // leaves the flow waiting. The empty check matters because a missing state would equal a cleared
  // state_.
  if (target.path() != u"/" || !completion_ ||
      query.queryItemValue(QStringLiteral("state"), QUrl::FullyDecoded) != state_ ||
      state_.isEmpty()) {
    respond(socket, 400, "Bad Request", "This sign-in link is not valid.");
    return;
  }
  // The pending flow's answer: the listener has done its work.
  if (server_) server_->close();
  const QString error = query.queryItemValue(QStringLiteral("error"), QUrl::FullyDecoded);
  const QString code = query.queryItemValue(QStringLiteral("code"), QUrl::FullyDecoded);
  if (!error.isEmpty() || code.isEmpty()) {
    respond(socket, 200, "OK", "Sign-in was cancelled. You can close this window.");
    // "access_denied", or a redirect with neither error nor code, counts as cancelled; another
    // error, such as "server_error", is reported as unknown with its text.
    const bool denied = error == u"access_denied" || error.isEmpty();
    finish(std::unexpected(
        googleError(denied ? GoogleSignInCode::canceled : GoogleSignInCode::unknown, error)));
    return;
  }
  respond(socket, 200, "OK", "You are signed in. You can close this window and return to the app.");
  exchange(code);
}

void GoogleSignIn::exchange(QString code) {
  // Saved, not advanced: the exchange belongs to the flow already running. It must start before
  // finish(), which clears the verifier.
  const quint64 flow = flow_;
  QUrlQuery form;
  form.addQueryItem(QStringLiteral("grant_type"), QStringLiteral("authorization_code"));
  form.addQueryItem(QStringLiteral("code"), code);
  form.addQueryItem(QStringLiteral("client_id"), configuration_.clientID);
  if (!configuration_.clientSecret.isEmpty())
    form.addQueryItem(QStringLiteral("client_secret"), configuration_.clientSecret);
  form.addQueryItem(QStringLiteral("redirect_uri"), redirectURI_);
  form.addQueryItem(QStringLiteral("code_verifier"), verifier_);
  QNetworkRequest request(configuration_.tokenEndpoint);
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/x-www-form-urlencoded");
  request.setTransferTimeout(static_cast<int>(configuration_.exchangeTimeout.count()));
  // A redirect is not followed, so the code, verifier and secret go to the configured endpoint
  // only; a 302 ends as a refusal.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::ManualRedirectPolicy);
  QNetworkReply* reply = network_->post(request, form.toString(QUrl::FullyEncoded).toUtf8());
  connect(reply, &QNetworkReply::finished, this, [this, reply, flow] {
    reply->deleteLater();
    if (flow != flow_) return;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    const auto o = QJsonDocument::fromJson(reply->readAll()).object();
    if (status != 200) {
      // The transfer time-out aborts the reply.
      const bool timedOut = reply->error() == QNetworkReply::OperationCanceledError ||
                            reply->error() == QNetworkReply::TimeoutError;
      QString description = QStringLiteral("token endpoint refused: %1").arg(status);
      // Status 0 means that no HTTP answer came, so the reply's error tells a time-out from an
      // unreachable host. A 400 keeps the "refused: 400" text.
      if (status == 0) {
        description = timedOut ? QStringLiteral("token endpoint timed out")
                               : QStringLiteral("token endpoint unreachable");
      }
      finish(std::unexpected(googleError(GoogleSignInCode::unknown, description)));
      return;
    }
    GoogleSignInResult result;
    const QString idToken = o.value("id_token").toString();
    // A 200 without an id_token still ends as a success with idToken unset, so the receiver has to
    // check it.
    if (!idToken.isEmpty()) result.idToken = idToken;
    result.accessToken = o.value("access_token").toString();
    finish(std::move(result));
  });
}

}  // namespace quor
