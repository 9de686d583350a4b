#pragma once

// A stand-in for the backend on loopback, over http or https (a certificate authority made at
// start-up). It records every request (unless told not to) and answers each from a script: per
// method and path, answers are given in order and, once used up, the last one given repeats;
// anything unscripted gets a 404.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSslCertificate>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace quor::test {

using TestHeaders = QList<std::pair<QByteArray, QByteArray>>;

struct RecordedRequest {
  QByteArray method;
  QByteArray path;      // without the query
  QByteArray rawQuery;  // as sent, still percent-encoded
  TestHeaders headers;
  QByteArray body;

  std::optional<QByteArray> header(QByteArrayView name) const;
  // Percent-decoded value of a query item ("+" is kept as it is).
  std::optional<QString> queryValue(const QString& name) const;
  // The body as JSON; discarded (is_discarded()) when it is not JSON.
  nlohmann::json json() const;
};

struct ScriptedAnswer {
  int status = 200;
  TestHeaders headers;
  QByteArray body;
  std::chrono::milliseconds delay{0};
  // Never answers; the connection stays open.
  bool hang = false;
  // Sends a body of this many bytes, a block at a time while the client reads, instead of body.
  std::optional<std::int64_t> streamBytes;

  static ScriptedAnswer json(int status, QByteArray body);
  static ScriptedAnswer redirect(int status, const QUrl& location);
};

class BackendTestServer : public QTcpServer {
  Q_OBJECT

 public:
  enum class Scheme { http, https };

  // port 0: one the system chooses. Whether it listens: isListening().
  explicit BackendTestServer(Scheme scheme = Scheme::http, QObject* parent = nullptr,
                             quint16 port = 0);
  ~BackendTestServer() override;

  // scheme://127.0.0.1:<port>
  QUrl baseURL() const;
  QUrl url(const QString& path) const;

  void enqueue(const QByteArray& method, const QByteArray& path, ScriptedAnswer answer);
  // Answers what no script covers, instead of 404.
  void setHandler(std::function<ScriptedAnswer(const RecordedRequest&)> handler);

  // Off: requests() stays empty, for a server that runs for as long as a user likes.
  void setRecordsRequests(bool records) { recordsRequests_ = records; }
  const QList<RecordedRequest>& requests() const { return requests_; }
  QList<RecordedRequest> requestsTo(const QByteArray& path) const;
  // Bytes of a streamed body handed to the connection, and whether the client went away first.
  std::int64_t streamedBytes() const { return streamedBytes_; }
  bool streamInterrupted() const { return streamInterrupted_; }

  // The trust anchor for clients of the https server.
  static QList<QSslCertificate> caCertificates();

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  friend class TestConnection;
  ScriptedAnswer answerFor(const RecordedRequest& request);

  Scheme scheme_;
  struct Script {
    QList<ScriptedAnswer> queued;
    std::optional<ScriptedAnswer> last;  // repeats once the queue is used up
  };
  std::map<std::pair<QByteArray, QByteArray>, Script> scripts_;
  std::function<ScriptedAnswer(const RecordedRequest&)> handler_;
  QList<RecordedRequest> requests_;
  bool recordsRequests_ = true;
  std::int64_t streamedBytes_ = 0;
  bool streamInterrupted_ = false;
};

}  // namespace quor::test
