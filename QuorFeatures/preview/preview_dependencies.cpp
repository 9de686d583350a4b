/*
 * Assembles a Dependencies record for previews from stand-alone parts: an in-memory secure store,
 * settings and config suites with unique names, a silent audio source and a channel that replays a
 * bundled recording. Parts are built in order, and the first that is unavailable ends the work
 * with its reason. Whatever was already built is then released, which also removes the suite
 * files. The audio source and the channel are made on demand by factories, both paced by the
 * caller's clock.
 */
#include "QuorFeatures/preview/preview_dependencies.h"

#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorRealtime/replay/replay_channel.h"
#include "api/services/silent_audio_source.h"
#include "core/defaults/defaults_suite.h"
#include "core/log/log.h"
#include "core/secure/secure_store.h"
#include "core/session/enum_text.h"

#include <QFile>
#include <QObject>
#include <QThread>
#include <QTimeZone>
#include <QUuid>

#include <memory>
#include <optional>

namespace quor {

namespace {

constexpr char kPlatform[] = "macos";
constexpr char kVersion[] = "0.0.0";

QUrl previewURL(const char* scheme, const QString& path = QString()) {
  QUrl url;
  url.setScheme(QString::fromLatin1(scheme));
  url.setHost(QString::fromLatin1(kPreviewHost));
  // With a host set, the path must begin with a slash, as "/ws" does, or QUrl treats the whole URL
  // as invalid.
  if (!path.isEmpty()) url.setPath(path);
  return url;
}

AppEnvironment previewEnvironment() {
  AppEnvironment env;
  env.name = QStringLiteral("Preview");
  env.apiBaseURL = previewURL("https");
  env.proxyWebSocketURL = previewURL("wss", QStringLiteral("/ws"));
  env.firebasePlistName = QStringLiteral("none");
  env.platform = QString::fromLatin1(kPlatform);
  env.appVersion = QString::fromLatin1(kVersion);
  env.shareJoinBaseURL = previewURL("https");
  env.buildNumber = QStringLiteral("0");
  return env;
}

// A suite of this preview alone, removed from disk when its last holder lets go: every preview
// gets fresh ones, so nothing would ever read it again. None when it cannot be written.
std::shared_ptr<DefaultsSuite> previewSuite(const QString& prefix) {
  const QString name = prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
  std::shared_ptr<DefaultsSuite> suite(DefaultsSuite::suite(name).release(), [](DefaultsSuite* s) {
    // The path is read while the suite still exists, and the file is removed only after the
    // delete, so that nothing written during destruction stays on disk.
    const QString path = s->filePath();
    delete s;
    QFile::remove(path);
  });
  // flush() shows whether the suite can be written. On failure the shared pointer's deleter still
  // runs and clears up.
  if (!suite->flush()) return nullptr;
  return suite;
}

// The store is bound to the thread that built it, and its suite must outlive it.
std::shared_ptr<SettingsStore> previewSettings(std::shared_ptr<DefaultsSuite> suite) {
  // The store gets the suite by reference and does not own it; the connection below is what keeps
  // it alive.
  auto* store = new SettingsStore(*suite, QString::fromLatin1(SettingsStore::kDefaultsKey),
                                  QString::fromLatin1(kPlatform));
  // The connection, and with it the suite, goes only after the store's own teardown.
  QObject::connect(store, &QObject::destroyed, [suite] {});
  return std::shared_ptr<SettingsStore>(store, [](SettingsStore* s) {
    // The last holder may let go on another thread. The delete is then posted to the store's own
    // thread and happens when its event loop runs; until then the suite stays alive too.
    if (s->thread() == QThread::currentThread()) {
      delete s;
    } else {
      s->deleteLater();
    }
  });
}

// Logs the reason and wraps it, so each failure in makePreviewDependencies() is a single return.
std::expected<Dependencies, PreviewUnavailable> unavailable(PreviewUnavailable reason) {
  log::error(Log::app(), "preview record unavailable: %1", pub(reason));
  return std::unexpected(reason);
}

}  // namespace

// toString() looks names up here, so a new reason needs its own row.
constexpr EnumCase<PreviewUnavailable> kPreviewUnavailableNames[] = {
    {PreviewUnavailable::settingsSuite, u"settingsSuite"},
    {PreviewUnavailable::configSuite, u"configSuite"},
    {PreviewUnavailable::recording, u"recording"},
};

QString toString(PreviewUnavailable reason) { return enumName(kPreviewUnavailableNames, reason); }

// The clock is kept by address in the factories, so it must outlive the returned record and the
// sources and channels made from it.
std::expected<Dependencies, PreviewUnavailable> makePreviewDependencies(Clock& clock) {
  AppEnvironment environment = previewEnvironment();
  // The client sends no auth headers. It is passed to the identity store and the config service
  // first and moved into the result only at the end.
  APIClient api(environment.apiBaseURL, APIClient::urlSessionTransport(APIClient::sharedSession()),
                AuthHeaders::none());
  auto secureStore = std::make_shared<InMemorySecureStore>();

  auto settingsSuite = previewSuite(QStringLiteral("preview."));
  if (!settingsSuite) return unavailable(PreviewUnavailable::settingsSuite);
  std::shared_ptr<SettingsStore> settings = previewSettings(std::move(settingsSuite));

  auto deviceIdentity = std::make_shared<DeviceIdentityStore>(
      api, secureStore, QString::fromLatin1(kPlatform), QString::fromLatin1(kVersion),
      [] { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); });

  auto configSuite = previewSuite(QStringLiteral("preview.config."));
  if (!configSuite) return unavailable(PreviewUnavailable::configSuite);
  auto appConfig = std::make_shared<AppConfigService>(api, std::move(configSuite),
                                                      QString::fromLatin1(kAppConfigKey));

  const QUrl recording = ReplayChannel::previewRecordingUrl();
  // A missing recording would replay as a stream that never produces anything.
  if (!QFile::exists(QLatin1Char(':') + recording.path())) {
    return unavailable(PreviewUnavailable::recording);
  }

  Clock* pace = &clock;
  auto makeAudioSource = [pace](AudioSourceKind kind) -> std::shared_ptr<AudioSource> {
    return std::make_shared<SilentAudioSource>(kind, std::nullopt, 0.0f, *pace);
  };
  // Each call makes a new channel over the same recording; the URL is captured by value.
  auto makeChannel = [recording, pace]() -> std::shared_ptr<TranslationChannel> {
    return std::make_shared<ReplayChannel>(recording, ReplayChannel::kPreviewInterval, *pace);
  };
  // The two callbacks are fixed: the first answers true, the second ignores its argument.
  PlatformCapabilities platform(
      QString::fromLatin1(kPlatform), SubtitleSurface::panel, [] { return true; }, [](bool) {});
  // Only the event name is logged; the map of details is dropped.
  auto reportNonFatal = [](const QString& event, const std::map<QString, QString>&) {
    log::error(Log::app(), "non-fatal: %1", pub(event));
  };

  // The locals are moved from here, so anything that reads `environment`, `api` or `secureStore`
  // has to come before this.
  return Dependencies(std::move(environment), std::move(api), nullptr, std::move(deviceIdentity),
                      std::move(appConfig), std::move(secureStore), std::move(settings),
                      std::move(makeAudioSource), std::move(makeChannel), SessionPolicy::desktop(),
                      std::move(platform), std::move(reportNonFatal), nullptr, {});
}

}  // namespace quor
