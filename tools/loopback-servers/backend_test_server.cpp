/*
 * Answers HTTP/1.1 requests on loopback with prepared answers. Each accepted socket gets a
 * TestConnection, which gathers bytes until a whole request is there, records it, asks the
 * server's answerFor() and writes the result, then closes. Over https the socket first gets a
 * certificate made once per process, whose authority caCertificates() gives to clients. All of it
 * is driven by signals, so the thread that owns the server must keep its event loop running; a
 * client that blocks this thread gets no answer.
 */
#include "tools/loopback-servers/backend_test_server.h"

#include "tools/loopback-servers/test_certificate.h"

#include <QSslKey>
#include <QSslSocket>
#include <QTimer>
#include <QUrlQuery>

namespace quor::test {

namespace {

QByteArray reasonFor(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 201:
      return "Created";
    case 202:
      return "Accepted";
    case 204:
      return "No Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 304:
      return "Not Modified";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 401:
      return "Unauthorized";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 409:
      return "Conflict";
    case 429:
      return "Too Many Requests";
    case 500:
      return "Internal Server Error";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

// HTTP allows no body with these statuses, so send() leaves out both Content-Length and body.
bool hasNoBody(int status) { return status == 204 || status == 304 || status < 200; }

}  // namespace

// One client connection: reads requests, answers each from the server's script.
class TestConnection : public QObject {
 public:
  TestConnection(BackendTestServer* server, QTcpSocket* socket)
      : QObject(server), server_(server), socket_(socket) {
    // The connection belongs to the server and the socket to the connection, so deleting either
    // owner frees what is below it.
    socket_->setParent(this);
    connect(socket_, &QTcpSocket::readyRead, this, [this] { onData(); });
    connect(socket_, &QTcpSocket::disconnected, this, [this] {
      // pump() clears streaming_ before it closes a finished stream, so a flag still set here
      // means that the client left in the middle of the body.
      if (streaming_) server_->streamInterrupted_ = true;
      streaming_ = false;
      // Deferred, because this runs inside a signal of the socket that would be deleted along with
      // the connection.
      deleteLater();
    });
    connect(socket_, &QTcpSocket::bytesWritten, this, [this](qint64 written) {
      if (streaming_) server_->streamedBytes_ += written;
    });
  }

 private:
  void onData() {
    buffer_ += socket_->readAll();
    // answering_ is not reset once set, so a connection serves one request, in keeping with the
    // "Connection: close" that send() writes. Later bytes just stay in the buffer.
    while (!answering_) {
      const auto end = buffer_.indexOf("\r\n\r\n");
      if (end < 0) return;
      RecordedRequest request;
      const QList<QByteArray> lines = buffer_.left(end).split('\n');
      // value() gives an empty array for a missing part, so a malformed start line yields empty
      // fields instead of an out-of-range access.
      const QList<QByteArray> start = lines.value(0).trimmed().split(' ');
      request.method = start.value(0);
      const QByteArray target = start.value(1);
      // For example, "/feed.json?a=1" is split into the path "/feed.json" and the raw query "a=1".
      const auto q = target.indexOf('?');
      request.path = q < 0 ? target : target.left(q);
      request.rawQuery = q < 0 ? QByteArray() : target.mid(q + 1);
      qsizetype length = 0;
      for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const auto colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) length = value.toLongLong();
      }
      // The 4 is the blank line's "\r\n\r\n". With 100 bytes of headers and a Content-Length of
      // 20, parsing waits for 124 bytes. Until then nothing is removed or recorded, so starting
      // over at the next readyRead does not record a request twice.
      if (buffer_.size() < end + 4 + length) return;
      request.body = buffer_.mid(end + 4, length);
      buffer_.remove(0, end + 4 + length);
      if (server_->recordsRequests_) server_->requests_.append(request);
      // Set before answerFor(), so that a handler which runs the event loop cannot make this
      // connection start on another request.
      answering_ = true;
      const ScriptedAnswer answer = server_->answerFor(request);
      if (answer.hang) return;
      if (answer.delay.count() > 0) {
        // The answer is captured by value because the local is gone when the timer fires. With
        // `this` as context, the call is dropped if the client disconnects and the connection is
        // deleted first.
        QTimer::singleShot(answer.delay, this, [this, answer] { send(answer); });
      } else {
        send(answer);
      }
    }
  }

  void send(const ScriptedAnswer& answer) {
    QByteArray head =
        "HTTP/1.1 " + QByteArray::number(answer.status) + ' ' + reasonFor(answer.status) + "\r\n";
    for (const auto& [name, value] : answer.headers) head += name + ": " + value + "\r\n";
    // A streamed answer announces its full length up front, so a client can tell a stream that was
    // cut short.
    const std::int64_t length =
        answer.streamBytes ? *answer.streamBytes : static_cast<std::int64_t>(answer.body.size());
    if (!hasNoBody(answer.status)) head += "Content-Length: " + QByteArray::number(length) + "\r\n";
    head += "Connection: close\r\n\r\n";
    socket_->write(head);
    if (answer.streamBytes) {
      remaining_ = *answer.streamBytes;
      streaming_ = true;
      auto* timer = new QTimer(this);
      connect(timer, &QTimer::timeout, this, [this, timer] { pump(timer); });
      timer->start(1);
      return;
    }
    if (!hasNoBody(answer.status)) socket_->write(answer.body);
    // Closes only after the bytes already written have gone out.
    socket_->disconnectFromHost();
  }

  // Writes the streamed body only as fast as the client takes it.
  void pump(QTimer* timer) {
    static const QByteArray block(32 * 1024, 'x');
    if (!streaming_) {
      timer->stop();
      return;
    }
    // Tops up the socket to about 64 KiB and leaves the rest to a later tick, so a slow client
    // does not make the whole body pile up in memory. For 70,000 bytes, two blocks of 32,768 go
    // out first and the remaining 4,464 follow once the pending bytes have dropped below the
    // limit.
    while (remaining_ > 0 && socket_->bytesToWrite() < 64 * 1024) {
      const auto n = std::min<std::int64_t>(remaining_, block.size());
      socket_->write(block.constData(), static_cast<qint64>(n));
      remaining_ -= n;
    }
    if (remaining_ == 0) {
      timer->stop();
      // Has to come before the disconnect, or the handler would report a completed stream as
      // interrupted.
      streaming_ = false;
      socket_->disconnectFromHost();
    }
  }

  BackendTestServer* server_;
  QTcpSocket* socket_;
  QByteArray buffer_;
  bool answering_ = false;
  bool streaming_ = false;
  std::int64_t remaining_ = 0;
};

std::optional<QByteArray> RecordedRequest::header(QByteArrayView name) const {
  for (const auto& [n, v] : headers) {
    if (n.compare(name, Qt::CaseInsensitive) == 0) return v;
  }
  return std::nullopt;
}

std::optional<QString> RecordedRequest::queryValue(const QString& name) const {
  for (const QByteArray& pair : rawQuery.split('&')) {
    const auto eq = pair.indexOf('=');
    const QByteArray n = eq < 0 ? pair : pair.left(eq);
    if (QString::fromUtf8(QByteArray::fromPercentEncoding(n)) != name) continue;
    // An item without "=" is present with an empty value; nullopt means that the name does not
    // occur. In "a&b=1", "a" gives an empty string and "c" gives nullopt. The first match wins.
    return eq < 0 ? QString()
                  : QString::fromUtf8(QByteArray::fromPercentEncoding(pair.mid(eq + 1)));
  }
  return std::nullopt;
}

nlohmann::json RecordedRequest::json() const {
  // The last argument turns off exceptions, so a bad body gives a discarded value.
  return nlohmann::json::parse(body.constData(), body.constData() + body.size(), nullptr, false);
}

ScriptedAnswer ScriptedAnswer::json(int status, QByteArray body) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Content-Type", "application/json"}};
  answer.body = std::move(body);
  return answer;
}

ScriptedAnswer ScriptedAnswer::redirect(int status, const QUrl& location) {
  ScriptedAnswer answer;
  answer.status = status;
  answer.headers = {{"Location", location.toEncoded()}};
  return answer;
}

BackendTestServer::BackendTestServer(Scheme scheme, QObject* parent, quint16 port)
    : QTcpServer(parent), scheme_(scheme) {
  listen(QHostAddress::LocalHost, port);
}

BackendTestServer::~BackendTestServer() { close(); }

QUrl BackendTestServer::baseURL() const {
  QUrl url;
  url.setScheme(scheme_ == Scheme::https ? QStringLiteral("https") : QStringLiteral("http"));
  url.setHost(QStringLiteral("127.0.0.1"));
  url.setPort(serverPort());
  return url;
}

QUrl BackendTestServer::url(const QString& path) const {
  QUrl u = baseURL();
  u.setPath(path);
  return u;
}

void BackendTestServer::enqueue(const QByteArray& method, const QByteArray& path,
                                ScriptedAnswer answer) {
  // May also be called after earlier answers were used up: the new one then replaces the repeating
  // answer from the next request on.
  scripts_[{method, path}].queued.append(std::move(answer));
}

void BackendTestServer::setHandler(std::function<ScriptedAnswer(const RecordedRequest&)> handler) {
  handler_ = std::move(handler);
}

QList<RecordedRequest> BackendTestServer::requestsTo(const QByteArray& path) const {
  QList<RecordedRequest> out;
  for (const auto& r : requests_) {
    if (r.path == path) out.append(r);
  }
  return out;
}

namespace {
// Made once per process: every server of a test trusts the same authority.
const TestCertificates& testCertificates() {
  // Built on first use and then kept, so the authority a client was given earlier also fits
  // servers created later.
  static const TestCertificates certificates =
      makeTestCertificates({"127.0.0.1", "::1", "localhost"});
  return certificates;
}
QByteArray bytes(const std::string& pem) {
  return QByteArray(pem.data(), static_cast<qsizetype>(pem.size()));
}
}  // namespace

QList<QSslCertificate> BackendTestServer::caCertificates() {
  return QSslCertificate::fromData(bytes(testCertificates().caCertificatePem), QSsl::Pem);
}

ScriptedAnswer BackendTestServer::answerFor(const RecordedRequest& request) {
  const auto it = scripts_.find({request.method, request.path});
  if (it != scripts_.end()) {
    // With A and B queued, three requests get A, B and B. The method is part of the key, so a POST
    // to a path scripted for GET falls through to the handler or the 404.
    if (!it->second.queued.isEmpty()) it->second.last = it->second.queued.takeFirst();
    if (it->second.last) return *it->second.last;
  }
  if (handler_) return handler_(request);
  return ScriptedAnswer::json(404, {});
}

// Wraps the descriptor itself and does not add it to QTcpServer's pending connections, so
// nextPendingConnection() has nothing to return.
void BackendTestServer::incomingConnection(qintptr descriptor) {
  if (scheme_ == Scheme::http) {
    auto* socket = new QTcpSocket;
    socket->setSocketDescriptor(descriptor);
    new TestConnection(this, socket);
    return;
  }
  auto* socket = new QSslSocket;
  socket->setSocketDescriptor(descriptor);
  const auto& certs = testCertificates();
  socket->setLocalCertificate(QSslCertificate(bytes(certs.serverCertificatePem), QSsl::Pem));
  socket->setPrivateKey(QSslKey(bytes(certs.serverPrivateKeyPem), QSsl::Ec, QSsl::Pem));
  // The server does not ask clients for a certificate of their own.
  socket->setPeerVerifyMode(QSslSocket::VerifyNone);
  // Connected before the handshake starts, so no signal is missed; onData() gets decrypted bytes
  // and needs no case for https.
  new TestConnection(this, socket);
  socket->startServerEncryption();
}

}  // namespace quor::test
