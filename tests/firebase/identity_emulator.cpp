/*
 * Runs the Firebase auth emulator as a child process and talks to it over HTTP on 127.0.0.1.
 * start() reserves ports, writes firebase.json into the temporary folder, launches the tool there
 * and polls until the root path answers 200. The port it stores is what hostPort(), options() and
 * call() build addresses from, so it comes before the admin requests. Those pick a method, path
 * and body and hand them to call(), which blocks on a local event loop.
 */
#include "tests/firebase/identity_emulator.h"

#include "tests/support/loopback_ports.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QThread>

namespace quor::test {

IdentityEmulator::IdentityEmulator() = default;
// The process works and logs inside folder_, so it has to end before that member is destroyed;
// members go only after this body.
IdentityEmulator::~IdentityEmulator() { stop(); }

QString IdentityEmulator::hostPort() const { return QStringLiteral("127.0.0.1:%1").arg(port_); }

IdentityOptions IdentityEmulator::options() const {
  IdentityOptions options;
  options.apiKey = QString::fromLatin1(kApiKey);
  options.projectId = QString::fromLatin1(kProject);
  options.googleClientId = QStringLiteral("test-client.apps.example");
  options.googleClientSecret = QStringLiteral("test-secret");
  options.emulatorHost = hostPort();
  return options;
}

bool IdentityEmulator::start(QString* why) {
  const QString tool = QStringLiteral(QUOR_IDENTITY_EMULATOR_DIR "/node_modules/.bin/firebase");
  if (!QFile::exists(tool)) {
    *why = QStringLiteral("firebase-tools is not installed; run scripts/setup");
    return false;
  }
  // Besides auth, the hub, logging and eventarc parts each listen too; giving them reserved ports
  // keeps them off their fixed defaults, which another emulator may hold.
  const auto ports = quor::testing::reserveLoopbackPorts(4);
  if (ports.size() != 4) {
    *why = QStringLiteral("no free loopback ports");
    return false;
  }
  port_ = ports[0];
  const QJsonObject config{
      {"emulators",
       QJsonObject{{"auth", QJsonObject{{"host", "127.0.0.1"}, {"port", ports[0]}}},
                   {"hub", QJsonObject{{"host", "127.0.0.1"}, {"port", ports[1]}}},
                   {"logging", QJsonObject{{"host", "127.0.0.1"}, {"port", ports[2]}}},
                   {"eventarc", QJsonObject{{"host", "127.0.0.1"}, {"port", ports[3]}}},
                   {"ui", QJsonObject{{"enabled", false}}}}}};
  QFile file(folder_.filePath(QStringLiteral("firebase.json")));
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(QJsonDocument(config).toJson());
  file.close();

  process_ = std::make_unique<QProcess>();
  process_->setWorkingDirectory(folder_.path());
  auto env = QProcessEnvironment::systemEnvironment();
  // What the tool looks up under HOME then comes from the throwaway folder, not from the user's
  // own settings.
  env.insert(QStringLiteral("HOME"), folder_.path());
  env.insert(QStringLiteral("FIREBASE_CLI_DISABLE_UPDATE_CHECK"), QStringLiteral("true"));
  process_->setProcessEnvironment(env);
  // Errors and normal output land in the one log file, which is read back below when the emulator
  // does not answer.
  process_->setProcessChannelMode(QProcess::MergedChannels);
  process_->setStandardOutputFile(folder_.filePath(QStringLiteral("emulator.log")));
  process_->start(
      tool, {QStringLiteral("emulators:start"), QStringLiteral("--only"), QStringLiteral("auth"),
             QStringLiteral("--project"), QString::fromLatin1(kProject)});
  if (!process_->waitForStarted(10'000)) {
    *why = QStringLiteral("the emulator did not start");
    return false;
  }
  // A started process is not yet listening, hence the polling. The deadline is checked only
  // between tries, so a last call() can overrun it by up to its own timeout.
  QDeadlineTimer deadline(60'000);
  while (!deadline.hasExpired()) {
    // An emulator that exits early ends the wait at once. The state is kept current by the events
    // that call() processes in its loop.
    if (process_->state() != QProcess::Running) break;
    const auto [status, body] = call("GET", QStringLiteral("/"));
    // While the port still refuses connections call() gives status 0, and the loop sleeps and
    // tries again.
    if (status == 200) return true;
    QThread::msleep(200);
  }
  QFile log(folder_.filePath(QStringLiteral("emulator.log")));
  log.open(QIODevice::ReadOnly);
  *why = QStringLiteral("the emulator did not answer: ") + QString::fromUtf8(log.readAll());
  return false;
}

void IdentityEmulator::stop() {
  // Covers a stop() without a start(), and the destructor running after an explicit stop().
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->terminate();
    // Asks politely first; only a process still running after ten seconds is killed, then waited
    // for again so that it is gone before its QProcess is destroyed.
    if (!process_->waitForFinished(10'000)) {
      process_->kill();
      process_->waitForFinished(5'000);
    }
  }
  process_.reset();
}

std::pair<int, QJsonObject> IdentityEmulator::call(const QByteArray& method, const QString& path,
                                                   const QJsonObject& body, bool owner) {
  QNetworkAccessManager network;
  QNetworkRequest request(QUrl(QStringLiteral("http://%1%2").arg(hostPort(), path)));
  request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
  // Bounds loop.exec() below: a stalled transfer is aborted, which also emits finished.
  request.setTransferTimeout(10'000);
  // The emulator takes the literal bearer token "owner" as administrator rights.
  if (owner) request.setRawHeader("Authorization", "Bearer owner");
  const QByteArray data = QJsonDocument(body).toJson(QJsonDocument::Compact);
  // A GET is sent without the body; other methods carry it, as "{}" when the caller gave none.
  QNetworkReply* reply =
      method == "GET" ? network.get(request) : network.sendCustomRequest(request, method, data);
  QEventLoop loop;
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  loop.exec();
  // With no HTTP response the attribute is an invalid QVariant, and toInt() turns that into 0.
  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // A body that is empty or not a JSON object becomes an empty object, so callers can look up keys
  // without checking.
  const auto answer = QJsonDocument::fromJson(reply->readAll()).object();
  reply->deleteLater();
  return {status, answer};
}

void IdentityEmulator::clearAccounts() {
  call("DELETE", QStringLiteral("/emulator/v1/projects/%1/accounts").arg(kProject));
}

QJsonArray IdentityEmulator::oobCodes() {
  return call("GET", QStringLiteral("/emulator/v1/projects/%1/oobCodes").arg(kProject))
      .second.value("oobCodes")
      .toArray();
}

std::optional<QString> IdentityEmulator::oobCode(const QString& email, const QString& requestType) {
  std::optional<QString> found;
  // Walks the whole list without stopping, so the last match wins: with two matching entries "A"
  // then "B", the result is "B".
  for (const auto& entry : oobCodes()) {
    const auto o = entry.toObject();
    if (o.value("email").toString() == email && o.value("requestType").toString() == requestType)
      found = o.value("oobCode").toString();
  }
  return found;
}

bool IdentityEmulator::applyOobCode(const QString& code) {
  // Sent with the API key and without owner rights, the way a client would redeem the code.
  return call("POST",
              QStringLiteral("/identitytoolkit.googleapis.com/v1/accounts:update?key=%1")
                  .arg(kApiKey),
              QJsonObject{{"oobCode", code}})
             .first == 200;
}

bool IdentityEmulator::setImprovedEmailPrivacy(bool on) {
  return call("PATCH", QStringLiteral("/emulator/v1/projects/%1/config").arg(kProject),
              QJsonObject{{"emailPrivacyConfig", QJsonObject{{"enableImprovedEmailPrivacy", on}}}})
             .first == 200;
}

bool IdentityEmulator::disableUser(const QString& uid) {
  // The account is named by localId instead of by its own ID token, which is why owner rights are
  // needed.
  return call("POST",
              QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:update")
                  .arg(kProject),
              QJsonObject{{"localId", uid}, {"disableUser", true}}, true)
             .first == 200;
}

bool IdentityEmulator::deleteUser(const QString& uid) {
  return call("POST",
              QStringLiteral("/identitytoolkit.googleapis.com/v1/projects/%1/accounts:delete")
                  .arg(kProject),
              QJsonObject{{"localId", uid}}, true)
             .first == 200;
}

}  // namespace quor::test
