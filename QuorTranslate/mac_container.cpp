#include "QuorTranslate/mac_container.h"

#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "QuorAudio/speech/apple_speech_synthesizer.h"
#include "QuorFeatures/accounts/account_formatting.h"
#include "QuorFeatures/accounts/models/account_model.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/accounts/models/desktop_pending_verification.h"
#include "QuorFeatures/accounts/models/email_verification_gate.h"
#include "QuorFeatures/assistant/assistant_chat_model.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/custom_preset_store.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/virtualmic/models/virtual_mic_model.h"
#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/models/desktop_permission_notice.h"
#include "QuorFeatures/workspace/models/desktop_sign_out_cleanup.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorFirebase/firebase_auth_provider.h"
#include "QuorFirebase/firebase_bootstrap.h"
#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorTranslate/assistant_chat_wiring.h"
#include "QuorTranslate/assistant_stream_wiring.h"
#include "QuorTranslate/interpreter_bridges.h"
#include "QuorTranslate/interpreter_seams.h"
#include "QuorTranslate/live_session_controls.h"
#include "QuorTranslate/mac_capture_hub.h"
#include "QuorTranslate/menu_bar_content.h"
#include "QuorTranslate/model_bridges.h"
#include "QuorTranslate/status_item.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "QuorTranslate/termination_watcher.h"
#include "QuorTranslate/virtual_mic_wiring.h"
#include "QuorUpdate/app_updater.h"
#include "QuorUpdate/feed_update_framework.h"
#include "core/async/sleep.h"
#include "core/config/app_environment.h"
#include "core/log/log.h"
#include "core/secure/keychain_store.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QStandardPaths>
#include <QSystemTrayIcon>
#include <QTimeZone>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ranges>

namespace quor {

namespace {

constexpr char kPlatform[] = "macos";
constexpr char kKeychainService[] = "io.quortech.translate";
constexpr char kChangelogResource[] = ":/quor/changelog.json";
// How long a quit waits for a running session to hand over its last committed text.
constexpr auto kQuitStopLimit = std::chrono::seconds(5);

QCoro::Task<void> sleepOnContinuousClock(std::chrono::milliseconds duration) {
  (void)co_await sleep(ContinuousClock::shared(), duration);
}

[[noreturn]] void stopProgram(const QString& message) {
  std::fprintf(stderr, "%s\n", qPrintable(message));
  log::error(Log::app(), "%1", pub(message));
  std::abort();
}

std::optional<QByteArray> releaseNotes() {
  QFile file(QString::fromLatin1(kChangelogResource));
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

QString timeZoneID() { return QString::fromUtf8(QTimeZone::systemTimeZoneId()); }

bool isFinished(const SessionState& state) {
  return state.is<SessionState::Idle>() || state.is<SessionState::Ended>() ||
         state.is<SessionState::Failed>();
}

}  // namespace

void AppCommands::openSettings() {
  if (settingsEnabled() && onOpenSettings) onOpenSettings();
}

void AppCommands::checkForUpdates() {
  if (canCheck_ && onCheckForUpdates) onCheckForUpdates();
}

void AppCommands::restart() {
  if (onRestart) onRestart();
}

void AppCommands::quit() {
  if (onQuit) onQuit();
}

void AppCommands::setCanCheckForUpdates(bool on) {
  if (on == canCheck_) return;
  canCheck_ = on;
  emit canCheckForUpdatesChanged();
}

void AppCommands::setTrayAvailable(bool on) {
  if (on == trayAvailable_) return;
  trayAvailable_ = on;
  emit trayAvailableChanged();
}

void AppCommands::setVerificationPending(bool on) {
  if (on == verificationPending_) return;
  verificationPending_ = on;
  emit settingsEnabledChanged();
}

void AppCommands::setDrawerOpen(bool on) {
  if (on == drawerOpen_) return;
  drawerOpen_ = on;
  emit settingsEnabledChanged();
}

MacContainer::MacContainer(QQmlEngine& engine, QObject* parent,
                           const BuildConfiguration& configuration)
    : QObject(parent) {
  // 1-3. The build configuration and the release notes.
  QVariantMap info = loadInfoDictionary();
  for (auto it = configuration.infoOverrides.cbegin(); it != configuration.infoOverrides.cend();
       ++it) {
    info.insert(it.key(), it.value());
  }
  const std::optional<QByteArray> notes = releaseNotes();
  auto environment = AppEnvironment::forStartUp(info, QString::fromLatin1(kPlatform), notes);
  if (!environment) stopProgram(environment.error());
  interfaceLanguageDomain_ = QString::fromLatin1(kKeychainService);

  // 4. Sign-in, decided once: only a configured identity service gives a provider, behind the
  // e-mail verification gate. Without it requests carry no account token and the route stays
  // signed out.
  QPointer<MacContainer> self(this);
  // One keyring for the session and the device token: when it stops answering, neither waits for
  // it again, and the user hears once that the sign-in will not outlast this run.
  KeychainStore::Options keyringOptions;
  keyringOptions.onUnresponsive = [self] {
    // Any thread may be the one that waited; the notice is shown on the window's.
    if (!self) return;
    QMetaObject::invokeMethod(
        self.data(),
        [self] {
          if (!self) return;
          auto* box = new QMessageBox(QMessageBox::Information,
                                      self->localizer_.text(QStringLiteral("keyring.silent.title")),
                                      self->localizer_.text(QStringLiteral("keyring.silent.body")),
                                      QMessageBox::Ok);
          box->setAttribute(Qt::WA_DeleteOnClose);
          box->show();
        },
        Qt::QueuedConnection);
  };
  auto secureStore = std::make_shared<KeychainStore>(QString::fromLatin1(kKeychainService),
                                                     std::move(keyringOptions));
  std::shared_ptr<AuthProviding> auth;
  std::shared_ptr<FirebaseAuthProvider> identityProvider;
  const QString identityFolder = configuration.identityFolder.isEmpty()
                                     ? QString::fromLatin1(FirebaseBootstrap::kBundle)
                                     : configuration.identityFolder;
  if (FirebaseBootstrap::configure(environment->firebasePlistName, identityFolder)) {
    // The signed-in session is kept in the keyring, so a restart stays signed in.
    FirebaseAuthProvider::Services identity;
    identity.secureStore = secureStore;
    auto provider = std::make_shared<FirebaseAuthProvider>(
        [self]() -> QObject* {
          if (QWindow* focused = QGuiApplication::focusWindow()) return focused;
          return self ? self->mainWindow_.data() : nullptr;
        },
        std::move(identity));
    identityProvider = provider;
    gate_ = std::make_shared<EmailVerificationGate>(provider);
    auth = gate_;
  }

  // 5-7. The backend client reads the device token through the reader, set once the store exists.
  reader_ = std::make_shared<DeviceTokenReader>();
  AuthHeaders headers{bearerFunction(auth), deviceTokenFunction(reader_)};
  APIClient api(environment->apiBaseURL, APIClient::urlSessionTransport(APIClient::sharedSession()),
                std::move(headers));
  auto deviceIdentity = std::make_shared<DeviceIdentityStore>(
      api, secureStore, environment->platform, environment->appVersion, &timeZoneID);
  reader_->setIdentity(deviceIdentity);

  // 8. The app configuration, in its own suite (the standard one when that cannot be opened).
  standardDefaults_ = DefaultsSuite::standard();
  std::shared_ptr<UserDefaults> configSuite(
      DefaultsSuite::suite(QString::fromLatin1(kAppConfigSuite)));
  if (!configSuite || !configSuite->flush()) {
    UserDefaults* standard = standardDefaults_.get();
    configSuite = std::shared_ptr<UserDefaults>(standard, [](UserDefaults*) {});
  }
  configDefaults_ = configSuite;
  auto appConfig =
      std::make_shared<AppConfigService>(api, configSuite, QString::fromLatin1(kAppConfigKey));

  // 9. The preset stores.
  const QString caches = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
  catalog_ = ContextPresetCatalogStore::live(
      api, *deviceIdentity, caches + QStringLiteral("/context-presets.json"),
      [auth] { return auth && auth->currentUser().has_value(); });
  customPresets_ = std::make_unique<CustomPresetStore>(CustomPresetStore::defaultFilePath());

  // 10. Keep-awake, the subtitle presenter and the capture hub.
  sleep_ = new SleepAssertion(this);
  presenter_ = std::make_shared<SubtitlePresenterProxy>();
  // --- interpreter: the capture hub ---
  {
    std::shared_ptr<AudioPlatform> audio;
    if (auto opened = openPipeWireAudioPlatform()) audio = std::move(*opened);
    capture_ = new MacCaptureHub(std::move(audio), {}, this);
  }
  // --- end interpreter ---

  // 11. The application settings.
  auto* settings = new SettingsStore(
      *standardDefaults_, QString::fromLatin1(SettingsStore::kDefaultsKey), environment->platform);
  settings->setParent(this);
  std::shared_ptr<SettingsStore> settingsRef(settings, [](SettingsStore*) {});

  // 12. The record of services.
  std::shared_ptr<AppConfigService> configForChannel = appConfig;
  auto makeChannel = [configForChannel]() -> std::shared_ptr<TranslationChannel> {
    return std::make_shared<SonioxChannel>([configForChannel]() -> QCoro::Task<RealtimeConfig> {
      co_return configForChannel->current().realtime;
    });
  };
  // Each session gets a new capture graph from the hub, which keeps only a weak link to it.
  QPointer<MacCaptureHub> hub = capture_;
  auto makeAudioSource = [hub](AudioSourceKind) -> std::shared_ptr<AudioSource> {
    if (!hub || !hub->probe().platform) {
      log::error(Log::capture(), "capture unavailable: no PipeWire server");
      return nullptr;
    }
    return hub->makeGraph();
  };
  SleepAssertion* sleep = sleep_;
  PlatformCapabilities platform(
      environment->platform, SubtitleSurface::panel, [] { return true; },
      [sleep](bool on) { sleep->setActive(on); });
  // Nothing asks for permission to capture on this platform.
  platform.requestMicrophonePermission = []() -> QCoro::Task<void> { co_return; };
  auto reportNonFatal = [](const QString& name, const std::map<QString, QString>& details) {
    log::error(Log::app(), "non_fatal name=%1", pub(name));
    CrashReporter::record(name, details);
  };
  deps_.emplace(*environment, api, auth, deviceIdentity, appConfig, secureStore, settingsRef,
                std::move(makeAudioSource), std::move(makeChannel), SessionPolicy::desktop(),
                std::move(platform), std::move(reportNonFatal), presenter_,
                Dependencies::PreviewWrapper{});

  // 13. The assistant's reply stream: over the channel server when the build names one, else
  // the placeholder that reports the assistant as not configured.
  std::shared_ptr<AssistantStreaming> assistantStream =
      makeAssistantStream(environment->reverb, api);

  // 15. The account, the live session over it, the app model and the sign-in model.
  account_ = new AccountModel(AccountServices::from(*deps_), &localizer_, &timeZoneID, this);
  accountBridge_ = std::make_shared<AccountBridge>(account_);
  LiveSessionSeams seams;
  seams.account = accountBridge_;
  seams.timeZone = &timeZoneID;
  seams.localizer = &localizer_;
  session_ = new LiveSessionModel(*deps_, std::move(seams), this);

  // 14. The assistant chat over the reply stream, with its conversation store. An account the
  // identity service reports gone takes its stored conversations with it.
  assistantChat_ =
      makeAssistantChat(api, auth, assistantStream, settings, session_, &localizer_, this);
  if (identityProvider) {
    QPointer<AssistantChatModel> chat = assistantChat_;
    identityProvider->onAccountGone = [self, chat](const QString& uid) {
      if (!self || !chat) return;
      self->spawn([chat, uid](CancellationToken) -> QCoro::Task<void> {
        if (!chat) co_return;
        auto forgetting = chat->accountGone(uid);
        co_await std::move(forgetting);
      });
    };
  }
  // A pending deletion forbids starting.
  connect(account_, &AccountModel::pendingDeletionAtChanged, session_,
          &LiveSessionModel::accountChanged);
  AppModel::Services services;
  services.platform = environment->platform;
  services.appVersion = environment->appVersion;
  services.refreshConfig = [appConfig]() -> QCoro::Task<AppConfig> {
    auto refreshing = appConfig->refresh();
    co_return co_await std::move(refreshing);
  };
  services.ensureDeviceToken = [deviceIdentity]() -> QCoro::Task<void> {
    // The token is not kept here, and a failure does not hold up the launch.
    auto ensuring = deviceIdentity->ensure();
    (void)co_await std::move(ensuring);
  };
  services.signIn = auth;
  app_ = new AppModel(std::move(services), this);
  auth_ = new AuthModel(auth, &localizer_, this);

  // 16. The held-back user of the gate puts the sign-in model into verification.
  if (gate_) pendingVerification_ = new DesktopPendingVerification(auth_, gate_.get(), this);

  // 24. The app model follows the account's scheduled deletion.
  app_->setAccount(accountBridge_);

  // 18. The desktop settings.
  desktop_ = new DesktopSettingsStore(*standardDefaults_,
                                      QString::fromLatin1(DesktopSettingsStore::kDefaultsKey),
                                      settings->settings(), this);
  desktop_->migrateSavedModel(*settings);

  // 25-26. What a sign-out leaves behind is cleared before it, from either model, and again when
  // the signed-in user goes by another road; the session's part has a time limit.
  QPointer<DesktopSettingsStore> desktopForCleanup = desktop_;
  QPointer<AuthModel> authForCleanup = auth_;
  QPointer<LiveSessionModel> sessionForCleanup = session_;
  DesktopSignOutCleanup::Dependencies cleanupSteps;
  cleanupSteps.forgetAccountData = [desktopForCleanup] {
    if (desktopForCleanup) desktopForCleanup->forgetAccountData();
  };
  cleanupSteps.clearVerification = [authForCleanup] {
    if (authForCleanup) authForCleanup->setVerification(std::nullopt);
  };
  cleanupSteps.handleSignedOut = [sessionForCleanup]() -> QCoro::Task<void> {
    if (!sessionForCleanup) co_return;
    auto signingOut = sessionForCleanup->handleSignedOut();
    co_await std::move(signingOut);
  };
  // No assistant panel keeps a selection in the window yet.
  cleanupSteps.assistantSignedOut = [] {};
  cleanupSteps.isSignedIn = [authForCleanup] {
    return authForCleanup && authForCleanup->hasUser();
  };
  cleanupSteps.hasProfile = [authForCleanup] {
    return authForCleanup && authForCleanup->profile().has_value();
  };
  signOutCleanup_ =
      new DesktopSignOutCleanup(std::move(cleanupSteps), ContinuousClock::shared(), this);
  connect(auth_, &AuthModel::userChanged, signOutCleanup_, &DesktopSignOutCleanup::noteUserChanged);
  QPointer<DesktopSignOutCleanup> cleanup = signOutCleanup_;
  auto willSignOut = [cleanup]() -> QCoro::Task<void> {
    if (!cleanup) co_return;
    auto running = cleanup->run();
    co_await std::move(running);
  };
  auth_->onWillSignOut = willSignOut;
  account_->onWillSignOut = willSignOut;

  // 27. The termination watcher: quitting disconnects the reply stream.
  if (auto* application = QCoreApplication::instance()) {
    terminationWatcher_ = new TerminationWatcher(assistantStream, *application,
                                                 TerminationWatcher::kDisconnectLimit, this);
  }

  // 28. A deletion that becomes pending forgets the prepared topic; the value at start does not.
  QPointer<DesktopSettingsStore> desktop = desktop_;
  QPointer<AccountModel> account = account_;
  connect(account_, &AccountModel::pendingDeletionAtChanged, desktop_, [desktop, account] {
    if (desktop && account && account->hasPendingDeletion()) desktop->forgetAccountData();
  });

  // 29. The subtitle panel, behind the presenter.
  panel_ = new SubtitlePanelController(engine, *standardDefaults_, settings, desktop_, this);
  panel_->setLocalizer(&localizer_);
  presenter_->setTarget(panel_);

  // 32. The interpreter's seams, as far as this build has them: without a valid packaged driver
  // version the build cannot run.
  if (!InterpreterSeams::bundledDriverVersion(
          info.value(QStringLiteral("QUORVirtualMicVersion")))) {
    stopProgram(QStringLiteral("QUORVirtualMicVersion must be a decimal integer"));
  }

  // --- The virtual microphone: probe, feed coordinator, driver model and its test phrase. ---
  // The hub's probe, over the session's platform; the one synthesizer also speaks the test.
  virtualMicProbe_ = capture_->probe();
  feedCoordinator_ = VirtualMicFeedCoordinator::live(virtualMicProbe_);
  capture_->setCoordinator(std::make_shared<VirtualMicFeedLink>(feedCoordinator_));
  synthesizer_ = AppleSpeechSynthesizer::live(48000.0);
  {
    const VirtualMicProbe probe = virtualMicProbe_;
    SpeechSynthesizing* synthesizer = synthesizer_.get();
    const Localizer* texts = &localizer_;
    VirtualMicModel::Seams seams;
    seams.installedVersion = [probe] { return probe.installedVersion(); };
    seams.openPackage = [](VirtualMicPackage package) {
      return InterpreterSeams::openVirtualMicPackage(package == VirtualMicPackage::install,
                                                     InterpreterSeams::virtualMicPackageFolder());
    };
    seams.playTest = [synthesizer, probe, texts] {
      return InterpreterSeams::playVirtualMicTest(*synthesizer, probe, texts->language());
    };
    seams.sleep = &sleepOnContinuousClock;
    virtualMic_ = new VirtualMicModel(
        InterpreterSeams::bundledDriverVersion(info.value(QStringLiteral("QUORVirtualMicVersion")))
            .value_or(0),
        info.value(QStringLiteral("CFBundleShortVersionString")).toString(), *desktop_,
        std::move(seams), this);
    // Every change of the device list reaches the model with the version then installed.
    QPointer<VirtualMicModel> model = virtualMic_;
    spawn([model, probe](CancellationToken token) -> QCoro::Task<void> {
      auto changes = probe.changes();
      while (auto version = co_await changes.next(token)) {
        if (!model) co_return;
        model->deviceChanged(*version);
      }
    });
  }
  // --- End of the virtual microphone. ---

  // --- interpreter ---
  // 32. The seams: the synthesizer at the output's rate, the hub's graph as the output and as
  // the microphone's target, none between sessions; the driver model is the virtual
  // microphone's.
  auto currentGraph = [hub] { return hub ? hub->graph() : nullptr; };
  interpreterSession_ = std::make_unique<InterpreterSessionBridge>(session_);

  // 33. The microphone switch. Capture needs no permission on this platform.
  microphone_ = new MicrophoneSwitchModel(
      *interpreterSession_,
      [currentGraph]() -> std::shared_ptr<MicrophoneToggling> { return currentGraph(); },
      [] { return MicrophonePermission::authorized; }, []() -> QCoro::Task<void> { co_return; },
      this);

  // 35. The interpreter model.
  QPointer<MicrophoneSwitchModel> microphoneSwitch = microphone_;
  interpreter_ = new InterpreterModel(
      *interpreterSession_, *settings, *desktop_, *virtualMic_,
      [microphoneSwitch] { return microphoneSwitch && microphoneSwitch->isOn(); }, *synthesizer_,
      [currentGraph]() -> std::shared_ptr<InterpreterAudioOutput> { return currentGraph(); },
      [desktop] {
        return desktop ? desktop->settings().lastSystemAudioPermission
                       : SystemAudioPermission::unknown;
      },
      ContinuousClock::shared(), this);

  // The block and the microphone note read the driver's state and the switch.
  connect(virtualMic_, &VirtualMicModel::stateChanged, interpreter_,
          &InterpreterModel::controlInputsChanged);
  connect(microphone_, &MicrophoneSwitchModel::isOnChanged, interpreter_,
          &InterpreterModel::controlInputsChanged);

  // 36. The hub reports to the interpreter and builds each graph from the saved settings and
  // the switch; the feed coordinator joins with the virtual microphone's feed.
  QPointer<InterpreterModel> interpreter = interpreter_;
  capture_->interpreter = interpreter_;
  capture_->mode = [desktop] {
    if (!desktop) return MacCaptureMode{};
    const DesktopSettings& d = desktop->settings();
    return MacCaptureMode{d.interpreterEnabled, d.interpreterOriginalLevel, d.interpreterReadsMine};
  };
  capture_->microphoneOn = [microphoneSwitch] {
    return microphoneSwitch && microphoneSwitch->isOn();
  };
  capture_->observeWake();
  // The passthrough follows the switch; a sign-out stops it before the switch goes off.
  std::weak_ptr<VirtualMicFeedCoordinator> feed = feedCoordinator_;
  microphone_->setOnChange([feed](bool on) {
    if (auto coordinator = feed.lock())
      coordinator->setMicrophoneOn(on, PassthroughStopReason::user);
  });
  signOutCleanup_->turnMicrophoneOff = [feed, microphoneSwitch] {
    if (auto coordinator = feed.lock()) {
      coordinator->setMicrophoneOn(false, PassthroughStopReason::signedOut);
    }
    if (microphoneSwitch) microphoneSwitch->turnOff();
  };

  // 37. The live session's translations and states reach the interpreter, after any handler set
  // before.
  session_->onSegmentsCommitted = [interpreter](const QList<TranscriptSegment>& segments) {
    if (interpreter) interpreter->segmentsCommitted({segments.begin(), segments.end()});
  };
  session_->onLiveTranslation = [interpreter](const LiveTranslation& translation) {
    if (interpreter) interpreter->liveTranslation(translation);
  };
  session_->onStateChanged = [earlier = std::move(session_->onStateChanged),
                              interpreter](const SessionState& state) {
    if (earlier) earlier(state);
    if (interpreter) interpreter->sessionStateChanged(state);
  };
  // Every activation of the application, as with coming back from the system's settings.
  if (qGuiApp) {
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, interpreter_,
            [interpreter](Qt::ApplicationState state) {
              if (state == Qt::ApplicationActive && interpreter) interpreter->appBecameActive();
            });
    // Then the driver model looks again, and notices an install the server has not loaded.
    QPointer<VirtualMicModel> virtualMic = virtualMic_;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, virtualMic_,
            [virtualMic](Qt::ApplicationState state) {
              if (state == Qt::ApplicationActive && virtualMic)
                virtualMic->requestAppBecameActive();
            });
  }
  engine.rootContext()->setContextProperty(QStringLiteral("interpreter"), interpreter_);
  engine.rootContext()->setContextProperty(QStringLiteral("microphone"), microphone_);
  // --- end interpreter ---

  // 40. The release notes.
  changelog_ = Changelog::load(environment->changelogData);

  // The commands, the menu-bar item and its menu.
  commands_ = new AppCommands(this);
  menu_ = new MenuBarContent(
      presenter_.get(), &localizer_,
      [self] {
        if (self) self->openMainWindow();
      },
      [self] {
        if (self) self->quit();
      },
      this);
  menu_->watchPanel();
  commands_->setMenu(menu_);
  commands_->onOpenSettings = [self] {
    // The settings pages live in the main window; the navigation that shows them plugs in here.
    if (self) self->openMainWindow();
  };
  commands_->onRestart = [self] {
    if (self) self->restart();
  };
  commands_->onQuit = [self] {
    if (self) self->quit();
  };
  // Without a tray host the window's menu carries the same commands; the tray icon itself is
  // made once the main window has drawn (wireMainWindow).
  commands_->setTrayAvailable(QSystemTrayIcon::isSystemTrayAvailable());

  // The menu's session entries and the panel's lines come from the live session.
  QPointer<AuthModel> authModel = auth_;
  auto* sessionBridge = new LiveSessionBridge(
      session_, &localizer_, [desktop] { return desktop ? desktop->startContext() : std::nullopt; },
      this);
  setSession(sessionBridge);
  // --- interpreter: the menu's start goes through the interpreter's gate ---
  sessionBridge->setStartThrough([interpreter] {
    if (interpreter) interpreter->requestStartSession();
  });
  // --- end interpreter ---
  // A pending e-mail verification holds back the start and the settings.
  MenuBarContent* menu = menu_;
  AppCommands* commandsForVerification = commands_;
  auto verificationChanged = [menu, commandsForVerification, authModel] {
    const bool pending = authModel && authModel->hasVerification();
    menu->setVerificationPending(pending);
    commandsForVerification->setVerificationPending(pending);
  };
  connect(auth_, &AuthModel::verificationChanged, menu_, verificationChanged);
  verificationChanged();
  // Signed out, launching or blocked, a start from the menu could only fail.
  QPointer<AppModel> appForMenu = app_;
  auto routeChanged = [menu, appForMenu] {
    menu->setRouteReady(appForMenu && appForMenu->currentRoute().kind == Route::Kind::ready);
  };
  connect(app_, &AppModel::routeChanged, menu_, routeChanged);
  routeChanged();

  // The virtual microphone's launch check, once the rest is built.
  virtualMic_->appLaunched();

  // --- The main window's own models: navigation, the update model, the permission notice and
  // the workspace's view of the session (buildWorkspace). ---
  buildWorkspace(AccountFormatting::versionText(environment->appVersion, environment->buildNumber));
  workspace_->setInterpreter(interpreter_);
  workspace_->setMicrophone(microphone_);

  // 44. Last, the update checker, reporting to the update model.
  QPointer<AppUpdateModel> update = update_;
  updater_ = new AppUpdater(
      makeUpdateFramework(info, localizer_),
      [update](const QString& version, std::function<void()> installNow) {
        if (update) update->updateReady(version, std::move(installNow));
      },
      [update](bool canCheck) {
        if (update) update->setCanCheckForUpdates(canCheck);
      },
      this);
  QPointer<AppUpdater> updater = updater_;
  update_->attachChecker([updater] {
    if (updater) updater->checkForUpdates();
  });
  commands_->onCheckForUpdates = [update] {
    if (update) update->checkForUpdates();
  };
}

// --- Workspace: the main window's navigation, update model, permission notice and the
// workspace model with the desktop actions it calls. ---
void MacContainer::buildWorkspace(const QString& currentVersion) {
  QPointer<MacContainer> self(this);
  QPointer<AppModel> app = app_;
  navigation_ = new DesktopNavigation(this);
  // Leaving the settings pages checks the block reason and the route again.
  navigation_->setOnLeaveSettings([self, app] {
    if (!self || !app) return;
    self->spawn([app](CancellationToken) -> QCoro::Task<void> {
      if (!app) co_return;
      auto evaluating = app->onForeground();
      co_await std::move(evaluating);
    });
  });
  // The settings command is off while a workspace drawer is open.
  AppCommands* commands = commands_;
  QPointer<DesktopNavigation> navigation = navigation_;
  connect(navigation_, &DesktopNavigation::drawerChanged, commands_, [commands, navigation] {
    commands->setDrawerOpen(navigation && navigation->drawer().has_value());
  });

  permissionNotice_ = new DesktopPermissionNotice(this);

  QPointer<LiveSessionModel> session = session_;
  update_ = new AppUpdateModel(
      currentVersion, [session] { return session ? session->state() : SessionState{}; },
      [session]() -> QCoro::Task<void> {
        if (!session) co_return;
        auto stopping = session->stop();
        co_await std::move(stopping);
      },
      ContinuousClock::shared(), this);
  // The menu's check command follows the model: the framework can check and a checker is there.
  QPointer<AppUpdateModel> update = update_;
  connect(update_, &AppUpdateModel::canCheckForUpdatesChanged, commands_, [commands, update] {
    commands->setCanCheckForUpdates(update && update->canCheckForUpdates());
  });

  QPointer<AuthModel> auth = auth_;
  auto verificationPending = [auth] { return auth && auth->hasVerification(); };
  auto openWindow = [self] {
    if (self) self->openMainWindow();
  };
  DesktopActions actions;
  actions.openSettings =
      settingsOpener(verificationPending, openWindow, navigation_, SettingsPage::general);
  actions.openAccountSettings =
      settingsOpener(verificationPending, openWindow, navigation_, SettingsPage::account);
  actions.openPrivacyPane = &DesktopPlatform::openPrivacyPane;
  actions.openSpokenContent = &DesktopPlatform::openSpokenContent;
  actions.microphoneStatus = &DesktopPlatform::microphoneStatus;
  actions.restartApp = [self] {
    if (self) self->restart();
  };
  // A new assistant conversation; no assistant panel is in the window yet.
  actions.newSession = [] {};
  actions.verifyEmail = [auth] {
    if (!auth) return;
    if (const auto profile = auth->profile()) auth->promptVerification(*profile);
  };
  actions.interfaceLanguageDefaults = standardDefaults_.get();
  actions.interfaceLanguageDomain = interfaceLanguageDomain_;
  workspace_ = new WorkspaceModel(session_, desktop_, permissionNotice_, navigation_,
                                  std::move(actions), ContinuousClock::shared(), this);
  workspace_->setSubtitlePresenter(panel_, panel_);
}

MacContainer::~MacContainer() {
  tasks_.clear();
  // The models and windows hold the stores and the defaults the members own, so they go first,
  // newest first.
  const QObjectList owned = children();
  for (QObject* child : std::ranges::reverse_view(owned)) delete child;
}

SettingsStore* MacContainer::settings() const { return deps_ ? deps_->settings().get() : nullptr; }

void MacContainer::setMainWindow(QQuickWindow* window) {
  mainWindow_ = window;
  wireMainWindow();
}

void MacContainer::wireMainWindow() {
  if (!mainWindow_) return;
  QPointer<AppModel> app = app_;
  QPointer<MacContainer> self(this);
  auto launch = [self, app] {
    if (!app || !self) return;
    self->spawn([app](CancellationToken) -> QCoro::Task<void> {
      if (!app) co_return;
      auto launching = app->launch();
      co_await std::move(launching);
    });
  };
  // Off the start-up path, once the main window has drawn: the first launch, the tray icon and
  // the panel's window.
  auto* firstFrame = new QObject(this);
  connect(
      mainWindow_, &QQuickWindow::frameSwapped, firstFrame,
      [self, firstFrame, launch] {
        if (!self || self->firstFrameSeen_) return;
        self->firstFrameSeen_ = true;
        firstFrame->deleteLater();
        launch();
        self->status_ = new StatusItem(
            self->menu_, self->localizer_.text(QStringLiteral("QuorTranslate")), self);
        self->commands_->setTrayAvailable(self->status_->available());
        QPointer<SubtitlePanelController> panel = self->panel_;
        QTimer::singleShot(0, panel, [panel] {
          if (panel) panel->window();
        });
      },
      Qt::QueuedConnection);
  // The launch runs again each time the window reappears, as the root view's start-up task does.
  connect(mainWindow_, &QWindow::visibleChanged, this, [self, launch](bool visible) {
    if (visible && self && self->firstFrameSeen_) launch();
  });
  ContextPresetCatalogStore* catalog = catalog_.get();
  QPointer<QQuickWindow> window = mainWindow_;
  connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
          [self, app, catalog, window](Qt::ApplicationState state) {
            // Only while the main window is there, as with the root view's receiver.
            if (state != Qt::ApplicationActive || !window || !window->isVisible()) return;
            if (app && self) {
              self->spawn([app](CancellationToken) -> QCoro::Task<void> {
                if (!app) co_return;
                auto evaluating = app->onForeground();
                co_await std::move(evaluating);
              });
            }
            catalog->refreshIfStale();
          });
}

void MacContainer::openMainWindow() {
  if (!mainWindow_) return;
  mainWindow_->show();
  mainWindow_->raise();
  mainWindow_->requestActivate();
}

void MacContainer::restart() {
  // A waiting update install takes over the restart.
  if (update_ && update_->installIfPending()) return;
  // The new instance must read what this one wrote.
  standardDefaults_->flush();
  if (configDefaults_) configDefaults_->flush();
  if (!QProcess::startDetached(QCoreApplication::applicationFilePath(), {})) {
    log::error(Log::app(), "relaunch_failed");
    return;
  }
  quit();
}

void MacContainer::setSession(LiveSessionControls* session) {
  controls_ = session;
  if (panel_) panel_->setSession(session);
  if (menu_) menu_->setSession(session);
}

void MacContainer::quit() {
  if (quitting_) return;
  quitting_ = true;
  standardDefaults_->flush();
  QPointer<MacContainer> self(this);
  auto end = [self] {
    if (self && self->terminate) self->terminate();
  };
  if (!controls_ || isFinished(controls_->state())) {
    end();
    return;
  }
  // Stop first, so the text the service still commits is not lost; give up after a while.
  QPointer<LiveSessionControls> session = controls_;
  auto* limit = new QTimer(this);
  limit->setSingleShot(true);
  auto once = std::make_shared<bool>(false);
  auto endOnce = [end, once] {
    if (*once) return;
    *once = true;
    end();
  };
  connect(limit, &QTimer::timeout, this, endOnce);
  connect(session, &LiveSessionControls::stateChanged, this, [session, endOnce] {
    if (!session || isFinished(session->state())) endOnce();
  });
  limit->start(kQuitStopLimit);
  session->stop();
}

std::unique_ptr<UpdateFramework> makeUpdateFramework(const QVariantMap& info,
                                                     const Localizer& localizer) {
  const QUrl feed(info.value(QStringLiteral("QUOR_UPDATE_FEED_URL")).toString(), QUrl::StrictMode);
  const std::optional<QByteArray> key = FeedUpdateFramework::decodePublicKey(
      info.value(QStringLiteral("QUOR_UPDATE_PUBLIC_KEY")).toString());
  if (!FeedUpdateFramework::isAcceptedAddress(feed) || !key) {
    return std::make_unique<NullUpdateFramework>();
  }
  FeedUpdateFramework::Options options;
  options.feedURL = feed;
  options.publicKey = *key;
  options.currentVersion = info.value(QStringLiteral("CFBundleShortVersionString")).toString();
  options.stagingFolder =
      QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + QStringLiteral("/updates");
  const Localizer* texts = &localizer;
  options.notify = [texts](const QString& titleKey, const QString& bodyKey,
                           const QString& argument) {
    auto* box = new QMessageBox(QMessageBox::Information, texts->text(titleKey),
                                texts->text(bodyKey, {argument}), QMessageBox::Ok);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->show();
  };
  return std::make_unique<FeedUpdateFramework>(std::move(options));
}

}  // namespace quor
