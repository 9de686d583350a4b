/*
 * Runs a real soketi as a child process of node, reachable only on loopback, and acts as the
 * application's backend towards it by signing channel subscriptions and publishing over its HTTP
 * API. The constructor chooses the ports and writes the config once, then starts the server. After
 * a stop or a kill, start() brings it back with the same config, so clients find it at the same
 * address. Output is gathered across all runs, and a failed start throws with it.
 */
#include "tests/stream/support/soketi_server.h"

#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <nlohmann/json.hpp>

#include <QCryptographicHash>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>

#include <stdexcept>

#ifndef QUOR_CHANNEL_PEERS_DIR
#error "QUOR_CHANNEL_PEERS_DIR names the folder of the channel peers"
#endif

namespace quor::test {

namespace {

using nlohmann::json;

// The 32 bytes of the digest become 64 lower-case hex digits. Both the channel signatures and
// those of the HTTP API are made with this.
std::string hmacHex(const std::string& secret, const std::string& text) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  HMAC(EVP_sha256(), secret.data(), static_cast<int>(secret.size()),
       reinterpret_cast<const unsigned char*>(text.data()), text.size(), digest, &length);
  return QByteArray(reinterpret_cast<const char*>(digest), static_cast<qsizetype>(length))
      .toHex()
      .toStdString();
}

// Port 0 lets the system choose. The probe closes on return, which it must before soketi can take
// the port.
std::uint16_t freeTcpPort() {
  QTcpServer probe;
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
  return probe.serverPort();
}

// TCP and UDP ports are separate, so the cluster's discovery port needs a probe of its own kind.
std::uint16_t freeUdpPort() {
  QUdpSocket probe;
  if (!probe.bind(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
  return probe.localPort();
}

}  // namespace

SoketiServer::SoketiServer() {
  const QString server =
      QStringLiteral(QUOR_CHANNEL_PEERS_DIR "/node_modules/@soketi/soketi/bin/server.js");
  // Checked first, because node itself would start even without the script and the failure would
  // be harder to read.
  if (!QFile::exists(server)) {
    throw std::runtime_error("soketi is not installed (scripts/setup installs it)");
  }
  // Chosen here and not in start(), so that a restarted server keeps its port.
  port_ = freeTcpPort();
  // Everything on loopback, cluster discovery included (it would broadcast to the network).
  // Keys are paths into soketi's options: a whole object would replace its defaults.
  const json config{{"host", "127.0.0.1"},
                    {"port", port_},
                    {"debug", false},
                    // With metrics off, soketi 1.6 throws while it stops and never ends.
                    {"metrics.enabled", true},
                    {"metrics.host", "127.0.0.1"},
                    {"metrics.port", freeTcpPort()},
                    {"cluster.hostname", "127.0.0.1"},
                    {"cluster.address", "127.0.0.1"},
                    {"cluster.port", freeUdpPort()},
                    {"cluster.unicast", "127.0.0.1"},
                    {"eventLimits.maxPayloadInKb", 200},
                    {"shutdownGracePeriod", 1500},
                    {"appManager.array.apps", json::array({{{"id", kAppId},
                                                            {"key", kKey},
                                                            {"secret", kSecret},
                                                            {"enableClientMessages", false},
                                                            {"enabled", true},
                                                            {"maxConnections", -1},
                                                            {"maxBackendEventsPerSecond", -1},
                                                            {"maxClientEventsPerSecond", -1},
                                                            {"maxReadRequestsPerSecond", -1},
                                                            {"webhooks", json::array()}}})}};
  QFile file(dir_.filePath(QStringLiteral("soketi.json")));
  if (!file.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write soketi's config");
  file.write(QByteArray::fromStdString(config.dump()));
  // Closing writes out what is still buffered, so the file is complete before node reads it.
  file.close();
  start();
}

SoketiServer::~SoketiServer() { kill(); }

// The previous process must have ended, through kill() or stopGracefully(): replacing a QProcess
// that still runs would kill it and lose its unread output.
void SoketiServer::start() {
  process_ = std::make_unique<QProcess>();
  // Errors go to the same channel, so output() holds both in one text.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setWorkingDirectory(dir_.path());
  process_->start(
      QStringLiteral("node"),
      {QStringLiteral(QUOR_CHANNEL_PEERS_DIR "/node_modules/@soketi/soketi/bin/server.js"),
       QStringLiteral("start"), QStringLiteral("--config"),
       dir_.filePath(QStringLiteral("soketi.json"))});
  if (!process_->waitForStarted(10'000)) throw std::runtime_error("node did not start");
  // A started node is not yet a listening server; callers can connect as soon as this returns.
  waitUntilListening(std::chrono::seconds(30));
}

void SoketiServer::waitUntilListening(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    // A process that has already ended will never listen, so its output is reported at once
    // instead of after the full limit.
    if (process_->state() != QProcess::Running) break;
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port_);
    // A refused connection fails well before the 200 ms are up, so the sleep below is what keeps
    // the loop from spinning.
    if (socket.waitForConnected(200)) return;
    QThread::msleep(100);
  }
  output_ += process_->readAll();
  throw std::runtime_error("soketi did not come up: " + output_.toStdString());
}

// Does nothing if the server is not running. Otherwise it asks the process to end, which on Unix
// is SIGTERM, and gives it 20 s to finish its own shutdown.
void SoketiServer::stopGracefully() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  process_->terminate();
  process_->waitForFinished(20'000);
  output_ += process_->readAll();
}

// Ends the process without a chance to say goodbye to its clients. Harmless to call again, as the
// destructor does after a test has stopped the server itself.
void SoketiServer::kill() {
  if (!process_ || process_->state() == QProcess::NotRunning) return;
  process_->kill();
  process_->waitForFinished(10'000);
  output_ += process_->readAll();
}

// Reading takes the text out of the process, so it is added to what earlier calls and runs have
// left.
QByteArray SoketiServer::output() {
  if (process_) output_ += process_->readAll();
  return output_;
}

// The same form as a backend's answer to a private subscription: the key, a colon, then the
// signature of "socketId:channel".
std::string SoketiServer::sign(const std::string& socketId, const std::string& channel) {
  return std::string(kKey) + ":" + hmacHex(kSecret, socketId + ":" + channel);
}

// Returns the HTTP status, or 0 if no response came, as when the server is down.
int SoketiServer::publish(const std::string& channel, const std::string& event,
                          const std::string& data) {
  // data goes in as a string, so JSON given here arrives at the client as text to be parsed again.
  const QByteArray body = QByteArray::fromStdString(
      json{{"name", event}, {"channels", json::array({channel})}, {"data", data}}.dump());
  const std::string path = std::string("/apps/") + kAppId + "/events";
  // The HTTP API's signature: the method, the path and the sorted query, signed with the secret.
  const std::string query =
      std::string("auth_key=") + kKey +
      "&auth_timestamp=" + std::to_string(QDateTime::currentSecsSinceEpoch()) +
      "&auth_version=1.0&body_md5=" +
      QCryptographicHash::hash(body, QCryptographicHash::Md5).toHex().toStdString();
  // The parameters must stand in alphabetical order, since the server sorts them before it checks.
  // body_md5 ties the signature to the body; auth_signature is added only afterwards, as it cannot
  // sign itself.
  const std::string signature = hmacHex(kSecret, "POST\n" + path + "\n" + query);
  QNetworkRequest request(
      QUrl(QString::fromStdString("http://127.0.0.1:" + std::to_string(port_) + path + "?" + query +
                                  "&auth_signature=" + signature)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // A transfer that stalls for 10 s is aborted, which also emits finished, so the loop below
  // cannot wait for ever.
  request.setTransferTimeout(10'000);
  QNetworkAccessManager network;
  QNetworkReply* reply = network.post(request, body);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  // Runs this thread's events while waiting, so a client living on the same thread goes on working
  // and may already receive the event before publish() returns.
  loop.exec();
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  reply->deleteLater();
  return status;
}

}  // namespace quor::test
