#include "QuorTranslate/wiring/app_services.h"

#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "QuorFeatures/settings/language_names.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/custom_preset_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/permission_states.h"
#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorTranslate/mac_capture_hub.h"
#include "QuorTranslate/sleep_assertion.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "QuorTranslate/wiring/assistant_stream_wiring.h"
#include "api/auth/identity_functions.h"
#include "core/localization/localizer.h"
#include "core/log/log.h"
#include "core/secure/keychain_store.h"

#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStandardPaths>
#include <QTimeZone>
#include <QWindow>

#include <cstdio>
#include <cstdlib>
#include <future>
#include <utility>

namespace quor {

namespace {

constexpr char kPlatform[] = "macos";
constexpr char kChangelogResource[] = ":/quor/changelog.json";

std::optional<QByteArray> releaseNotes() {
  QFile file(QString::fromLatin1(kChangelogResource));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// One keyring for the session and the device token: when it stops answering, neither waits for
// it again, and the user hears once that the sign-in will not outlast this run.
std::shared_ptr<KeychainStore> makeSecureStore(QObject& owner, const Localizer& localizer) {
  QPointer<QObject> self(&owner);
  const Localizer* texts = &localizer;
  KeychainStore::Options keyringOptions;
  keyringOptions.onUnresponsive = [self, texts] {
    // Any thread may be the one that waited; the notice is shown on the window's.
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self, texts] {
          if (!self) return;
          auto* box = new QMessageBox(
              QMessageBox::Information, texts->text(QStringLiteral("keyring.silent.title")),
              texts->text(QStringLiteral("keyring.silent.body")), QMessageBox::Ok);
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->show();
        },
        Qt::QueuedConnection);
  };
  return std::make_shared<KeychainStore>(QString::fromLatin1(kKeychainService),
                                         std::move(keyringOptions));
}

// Sign-in, decided once: only a configured identity service gives a provider, behind the e-mail
// verification gate. Without it requests carry no account token and the route stays signed out.
void configureSignIn(AppServices& s, const BuildConfiguration& configuration,
                     std::shared_ptr<SecureStore> secureStore,
                     std::function<QObject*()> presentationAnchor) {
  const QString identityFolder = configuration.identityFolder.isEmpty()
                                     ? QString::fromLatin1(FirebaseBootstrap::kBundle)
                                     : configuration.identityFolder;
  if (!FirebaseBootstrap::configure(s.environment->firebasePlistName, identityFolder)) return;
  // The signed-in session is kept in the keyring, so a restart stays signed in.
  FirebaseAuthProvider::Services identity;
  identity.secureStore = std::move(secureStore);
  s.identityProvider = std::make_shared<FirebaseAuthProvider>(
      [anchor = std::move(presentationAnchor)]() -> QObject* {
        if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
        return anchor();
      },
      std::move(identity));
  s.gate = std::make_shared<EmailVerificationGate>(s.identityProvider);
}

// The app configuration, in its own suite (the standard one when that cannot be opened).
std::shared_ptr<UserDefaults> appConfigSuite(DefaultsSuite& standard) {
  std::shared_ptr<UserDefaults> suite(DefaultsSuite::suite(QString::fromLatin1(kAppConfigSuite)));
  if (suite && suite->flush()) return suite;
  UserDefaults* plain = &standard;
  return {plain, [](UserDefaults*) {}};
}

PlatformCapabilities platformCapabilities(const AppEnvironment& environment,
                                          SleepAssertion* sleep) {
  PlatformCapabilities platform(
      environment.platform, SubtitleSurface::panel, [] { return true; },
      [sleep](bool on) { sleep->setActive(on); });
  // Nothing asks for permission to capture on this platform.
  platform.requestMicrophonePermission = []() -> QCoro::Task<void> { co_return; };
  return platform;
}

std::shared_ptr<AudioPlatform> openAudioPlatform() {
  if (auto opened = openPipeWireAudioPlatform()) return std::move(*opened);
  return nullptr;
}

std::future<std::shared_ptr<AudioPlatform>>& audioPlatformAhead() {
  static std::future<std::shared_ptr<AudioPlatform>> opening;
  return opening;
}

}  // namespace

void openAudioPlatformAhead() {
  audioPlatformAhead() = std::async(std::launch::async, openAudioPlatform);
}

void AfterFirstScreen::add(std::function<void()> work) {
  if (ran_) {
    work();
    return;
  }
  work_.push_back(std::move(work));
}

void AfterFirstScreen::run() {
  if (ran_) return;
  ran_ = true;
  for (const std::function<void()>& work : std::exchange(work_, {})) work();
}

AppServices::AppServices() = default;
AppServices::~AppServices() = default;

[[noreturn]] void stopProgram(const QString& message) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  log::error(Log::app(), "%1", pub(message));
  std::abort();
}

QString timeZoneID() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

std::unique_ptr<AppServices> makeAppServices(QQmlEngine& engine, QObject& owner,
                                             Localizer& localizer, TaskKeeper& tasks,
                                             const BuildConfiguration& configuration,
                                             std::function<QObject*()> presentationAnchor) {
  auto services = std::make_unique<AppServices>();
  AppServices& s = *services;
  s.engine = &engine;
  s.owner = &owner;
  s.localizer = &localizer;
  s.tasks = &tasks;

  // 1-3. The build configuration and the release notes.
  s.info = loadInfoDictionary();
  for (auto it = configuration.infoOverrides.cbegin(); it != configuration.infoOverrides.cend();
       ++it) {
    s.info.insert(it.key(), it.value());
  }
  const std::optional<QByteArray> notes = releaseNotes();
  auto environment = AppEnvironment::forStartUp(s.info, QString::fromLatin1(kPlatform), notes);
  if (!environment) stopProgram(environment.error());
  s.environment = std::move(*environment);
  s.interfaceLanguageDomain = QString::fromLatin1(kKeychainService);

  // 4. Sign-in.
  auto secureStore = makeSecureStore(owner, localizer);
  configureSignIn(s, configuration, secureStore, std::move(presentationAnchor));
  std::shared_ptr<AuthProviding> auth = s.gate;

  // 5-7. The backend client reads the device token through the reader, set once the store exists.
  s.reader = std::make_shared<DeviceTokenReader>();
  AuthHeaders headers{bearerFunction(auth), deviceTokenFunction(s.reader)};
  APIClient api(s.environment->apiBaseURL,
                APIClient::urlSessionTransport(APIClient::sharedSession()), std::move(headers));
  auto deviceIdentity = std::make_shared<DeviceIdentityStore>(
      api, secureStore, s.environment->platform, s.environment->appVersion, &timeZoneID);
  s.reader->setIdentity(deviceIdentity);

  // 8. The app configuration.
  s.standardDefaults = DefaultsSuite::standard();
  // The interface language chosen in the settings, for this launch.
  localizer.setLanguage(InterfaceLanguages::startupLanguage(
      *s.standardDefaults, SettingsStore::systemPreferredLanguages()));
  LanguageNames::followInterfaceLanguage(localizer.language());
  s.configDefaults = appConfigSuite(*s.standardDefaults);
  auto appConfig =
      std::make_shared<AppConfigService>(api, s.configDefaults, QString::fromLatin1(kAppConfigKey));

  // 9. The preset stores.
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  s.catalog = ContextPresetCatalogStore::live(
      api, *deviceIdentity, caches + QStringLiteral("/context-presets.json"),
      [auth] { return auth && auth->currentUser().has_value(); });
  s.customPresets = std::make_unique<CustomPresetStore>(CustomPresetStore::defaultFilePath());

  // 10. Keep-awake, the subtitle presenter and the capture hub.
  s.sleep = new SleepAssertion(&owner);
  s.presenter = std::make_shared<SubtitlePresenterProxy>();
  {
    std::future<std::shared_ptr<AudioPlatform>>& ahead = audioPlatformAhead();
    s.capture = new MacCaptureHub(ahead.valid() ? ahead.get() : openAudioPlatform(), {}, &owner);
  }

  // 11. The application settings.
  s.settings =
      new SettingsStore(*s.standardDefaults, QString::fromLatin1(SettingsStore::kDefaultsKey),
                        s.environment->platform);
  s.settings->setParent(&owner);
  std::shared_ptr<SettingsStore> settingsRef(s.settings, [](SettingsStore*) {});

  // 12. The record of services.
  auto makeChannel = [appConfig]() -> std::shared_ptr<TranslationChannel> {
    return std::make_shared<SonioxChannel>(
        [appConfig]() -> QCoro::Task<RealtimeConfig> { co_return appConfig->current().realtime; });
  };
  // Each session gets a new capture graph from the hub, which keeps only a weak link to it.
  QPointer<MacCaptureHub> hub = s.capture;
  auto makeAudioSource = [hub](AudioSourceKind) -> std::shared_ptr<AudioSource> {
    if (!hub || !hub->probe().platform) {
      log::error(Log::capture(), "capture unavailable: no PipeWire server");
      return nullptr;
    }
    return hub->makeGraph();
  };
  auto reportNonFatal = [](const QString& name, const std::map<QString, QString>& details) {
    log::error(Log::app(), "non_fatal name=%1", pub(name));
    CrashReporter::record(name, details);
  };
  s.deps.emplace(*s.environment, api, auth, deviceIdentity, appConfig, secureStore, settingsRef,
                 std::move(makeAudioSource), std::move(makeChannel), SessionPolicy::desktop(),
                 platformCapabilities(*s.environment, s.sleep), std::move(reportNonFatal),
                 s.presenter, Dependencies::PreviewWrapper{});

  // 13. The assistant's reply stream: over the channel server when the build names one, else
  // the placeholder that reports the assistant as not configured.
  s.assistantStream = makeAssistantStream(s.environment->reverb, api);
  return services;
}

}  // namespace quor
