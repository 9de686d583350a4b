/*
 * Loads the identity options from a JSON file into one process-wide slot, and passes named events
 * to a replaceable sink. Control runs from FirebaseBootstrap::configure() through readOptions() to
 * FirebaseApp::configure(), which stores the result; while nothing is stored,
 * CrashReporter::record() drops what it is given. The options and the sink share one mutex and are
 * copied out under it, so callers work on their own copy.
 */
#include "QuorFirebase/firebase_bootstrap.h"

#include "core/defaults/private_folder.h"
#include "core/log/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QUrl>

#include <mutex>

namespace quor {
namespace {

// Guards both defaultApp() and sink(), which return bare references: take it before calling
// either. It is not recursive, so code holding it must not call FirebaseApp or setSink().
std::mutex& appLock() {
  static std::mutex lock;
  return lock;
}

std::optional<IdentityOptions>& defaultApp() {
  static std::optional<IdentityOptions> app;
  return app;
}

// The emulator carries passwords and tokens in the clear: only loopback, and only in builds
// made for tests.
bool emulatorAllowed(const QString& hostPort) {
#ifdef QUOR_ALLOW_IDENTITY_EMULATOR
  const QUrl url(QStringLiteral("http://") + hostPort);
  if (!url.isValid() || url.port() <= 0 || !url.path().isEmpty()) return false;
  const QString host = url.host();
  if (host == u"localhost") return true;
  // A name such as "example.com" gives a null address and is refused; no DNS lookup takes place.
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
#else
  Q_UNUSED(hostPort);
  return false;
#endif
}

void writeToDataFolder(const NonFatalRecord& record) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
  if (folder.isEmpty() || !makePrivateFolder(folder)) return;
  constexpr auto kPrivateFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
  QFile file(folder + QStringLiteral("/nonfatal.jsonl"));
  // A new file is created private; one left by an older version is made so.
  if (!file.open(QIODevice::Append | QIODevice::WriteOnly, kPrivateFile)) return;
  // When the permissions cannot be set, the record is dropped and the file stays as it was.
  if (!file.setPermissions(kPrivateFile)) return;
  QJsonObject info;
  for (const auto& [key, value] : record.userInfo) info.insert(key, value);
  const QJsonObject line{{"domain", record.domain}, {"code", record.code}, {"userInfo", info}};
  // JSON escapes line breaks inside strings, so a record never spreads over two lines.
  file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

CrashReporter::Sink& sink() {
  static CrashReporter::Sink current = writeToDataFolder;
  return current;
}

}  // namespace

bool FirebaseBootstrap::isAllowedEmulatorHost(const QString& hostPort) {
  return emulatorAllowed(hostPort);
}

std::optional<IdentityOptions> FirebaseApp::defaultOptions() {
  std::lock_guard guard(appLock());
  return defaultApp();
}

void FirebaseApp::configure(IdentityOptions options) {
  // Passwords and tokens never go in the clear to anything but a loopback emulator of a test
  // build.
  if (options.emulatorHost && !emulatorAllowed(*options.emulatorHost)) {
    log::error(Log::auth(), "identity emulator %1 refused; using the identity service",
               pub(*options.emulatorHost));
    // Only the emulator host is dropped, and the other options are still stored. readOptions() is
    // stricter: such a host makes it reject the whole file.
    options.emulatorHost.reset();
  }
  std::lock_guard guard(appLock());
  defaultApp() = std::move(options);
}

void FirebaseApp::resetForTesting() {
  std::lock_guard guard(appLock());
  defaultApp().reset();
}

std::optional<IdentityOptions> FirebaseBootstrap::readOptions(const QByteArray& json) {
  QJsonParseError error{};
  const auto document = QJsonDocument::fromJson(json, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  const auto o = document.object();
  IdentityOptions options;
  options.apiKey = o.value("API_KEY").toString();
  options.projectId = o.value("PROJECT_ID").toString();
  options.googleClientId = o.value("CLIENT_ID").toString();
  options.googleClientSecret = o.value("CLIENT_SECRET").toString();
  // The API key and project id are required; the Google client fields may be missing and then stay
  // empty.
  if (options.apiKey.isEmpty() || options.projectId.isEmpty()) return std::nullopt;
  const auto emulator = o.value("AUTH_EMULATOR_HOST").toString();
  if (!emulator.isEmpty()) {
    if (!isAllowedEmulatorHost(emulator)) return std::nullopt;
    options.emulatorHost = emulator;
  }
  return options;
}

bool FirebaseBootstrap::configure(const QString& plistName, const QString& bundle) {
  // Once options are stored, a further call succeeds without looking at its arguments; the first
  // configuration stays.
  if (FirebaseApp::defaultOptions()) return true;
  const QDir folder(bundle);
  QString path = folder.filePath(plistName + QStringLiteral(".json"));
  // For "options" this tries "options.json", then "options"; a name that already ends in ".json"
  // is normally found by the second try.
  if (!QFile::exists(path)) path = folder.filePath(plistName);
  if (plistName.isEmpty() || !QFileInfo(path).isFile()) {
    log::error(Log::auth(), "Firebase plist %1 is not in the bundle; sign-in is off.",
               pub(plistName));
    return false;
  }
  QFile file(path);
  std::optional<IdentityOptions> options;
  if (file.open(QIODevice::ReadOnly)) options = readOptions(file.readAll());
  if (!options) {
    log::error(Log::auth(), "Firebase plist %1 could not be read; sign-in is off.", pub(plistName));
    return false;
  }
  FirebaseApp::configure(std::move(*options));
  return true;
}

void CrashReporter::record(const QString& name, const std::map<QString, QString>& details) {
  if (!FirebaseApp::defaultOptions()) return;
  NonFatalRecord record{QStringLiteral("io.quortech.translate.") + name, 0, details};
  // Set after `details` is copied in, so the event name replaces an entry with the same key.
  record.userInfo[QString::fromLatin1(kDescriptionKey)] = name;
  // The sink is copied under the lock but called after its release, so a sink may itself call
  // setSink() without a deadlock. An empty sink discards the record.
  Sink current;
  {
    std::lock_guard guard(appLock());
    current = sink();
  }
  if (current) current(record);
}

CrashReporter::Sink CrashReporter::dataFolderSink() { return writeToDataFolder; }

void CrashReporter::setSink(Sink replacement) {
  std::lock_guard guard(appLock());
  sink() = std::move(replacement);
}

}  // namespace quor
