// The workspace's and the shell's QML tests: an app model, a navigation, an update model over a
// session state the tests set, the dock presentations and permission rows the views are fed, a
// share model whose calls answer at once, the topics of an empty catalogue, and the assistant's
// real panel model over fakes ("testPanel"), handed to the tests as context properties.

#include "QuorFeatures/interpreter/models/microphone_switch_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/context_preset_catalog_store.h"
#include "QuorFeatures/settings/models/custom_preset_store.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/settings/models/topic_model.h"
#include "QuorFeatures/share/models/share_model.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/features/assistant/assistant_panel_rig.h"
#include "tests/support/app_model_rig.h"
#include "tests/support/offline_live_session.h"
#include "tests/support/qml_input.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <memory>

namespace quor {

namespace {

QCoro::Task<std::expected<QString, ShareFailure>> answerShare(ShareCall) {
  co_return QStringLiteral("K7M2QX");
}

QCoro::Task<std::expected<ShareLanguagesSaved, ShareLanguagesFailure>> refuseLanguages(
    SharingCode, QList<LanguageCode>) {
  co_return std::unexpected(ShareLanguagesFailure::tooMany());
}

QCoro::Task<std::expected<ShareStatus, ShareLanguagesFailure>> answerStatus(SharingCode) {
  co_return *ShareStatus::make(true, QStringLiteral("vi"), {QStringLiteral("en")},
                               {{QStringLiteral("vi"), 2}}, 4);
}

QCoro::Task<bool> neverWake(Duration, CancellationToken) { co_return false; }

// The session as the microphone switch sees it: idle, and its start does nothing.
class IdleSession final : public InterpreterSession {
 public:
  SessionState state() const override { return {}; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};

QCoro::Task<void> grantNothing() { co_return; }

}  // namespace

class WorkspaceViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    update = std::make_unique<AppUpdateModel>(
        QStringLiteral("2.4 (120)"), [this] { return state; },
        [this]() -> QCoro::Task<void> {
          ++stops;
          state = {SessionState::Ended{}};
          co_return;
        },
        clock);
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    desktop = std::make_unique<DesktopSettingsStore>(desktopDefaults, QStringLiteral("desktop.v1"),
                                                     settings->settings());
    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    custom = std::make_unique<CustomPresetStore>(dir.filePath(QStringLiteral("Topics/c.json")));
    catalog = std::make_unique<ContextPresetCatalogStore>(
        [](std::optional<QString>) -> QCoro::Task<APIResult<ContextPresetsAnswer>> {
          co_return ContextPresetsAnswer::notModified();
        },
        []() -> QCoro::Task<APIResult<void>> { co_return APIResult<void>{}; },
        dir.filePath(QStringLiteral("presets.json")), [] { return true; });
    topics = std::make_unique<TopicModel>(*catalog, *custom, *settings, *session, nullptr,
                                          [] { return QStringLiteral("en"); });
    DesktopActions actions;
    actions.microphoneStatus = [this] { return microphone; };
    workspace = std::make_unique<WorkspaceModel>(session.get(), desktop.get(), &notice, &navigation,
                                                 actions, clock);
    share = std::make_unique<ShareModel>(
        answerShare, refuseLanguages, answerStatus,
        QUrl(QStringLiteral("https://join.example.org")), neverWake, neverWake,
        [] { return Duration::zero(); }, [](const QString&) {});
    // A switch that is off; the dock only reads it.
    microphoneSwitch = std::make_unique<MicrophoneSwitchModel>(
        idleSession, [] { return std::shared_ptr<MicrophoneToggling>(); },
        [] { return MicrophonePermission::authorized; }, grantNothing);
    // As the composition root connects them.
    QObject::connect(session.get(), &LiveSessionModel::stateChangedTo, share.get(),
                     &ShareModel::sessionStateChanged);

    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testWorkspace"), workspace.get());
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testNavigation"), &navigation);
    context->setContextProperty(QStringLiteral("testApp"), &app);
    context->setContextProperty(QStringLiteral("testUpdate"), update.get());
    context->setContextProperty(QStringLiteral("testShare"), share.get());
    context->setContextProperty(QStringLiteral("testMicrophone"), microphoneSwitch.get());
    context->setContextProperty(QStringLiteral("testSettings"), settings.get());
    context->setContextProperty(QStringLiteral("testTopics"), topics.get());
    context->setContextProperty(QStringLiteral("testSetup"), this);
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
    assistant = std::make_unique<testing::AssistantPanelRig>(localizer);
    context->setContextProperty(QStringLiteral("testPanel"), assistant.get());
  }

  void cleanupTestCase() {
    assistant.reset();
    update.reset();
    workspace.reset();
    share.reset();
    microphoneSwitch.reset();
    topics.reset();
    catalog.reset();
    custom.reset();
    session.reset();
    desktop.reset();
  }

 public:
  // A key press with the autorepeat flag (a held key); whether it was taken.
  Q_INVOKABLE bool pressKey(QQuickItem* item, int key, bool autoRepeat) const {
    return testing::pressKeyInWindow(item, key, autoRepeat);
  }
  // A screen reader's Press or Toggle on `item`; false when it does not offer it.
  Q_INVOKABLE bool act(QQuickItem* item, const QString& name) const {
    return testing::doAccessibleAction(item, name);
  }

  // A ready update, the session idle or live, nothing installed yet.
  Q_INVOKABLE void reset(bool sessionRunning) {
    update->setConfirmingInstall(false);
    state = sessionRunning ? SessionState{SessionState::Live{}} : SessionState{};
    installs = 0;
    stops = 0;
    update->updateReady(QStringLiteral("2.5"), [this] { ++installs; });
    navigation.reset();
  }
  Q_INVOKABLE int installCount() const { return installs; }

  // The workspace's session in a state by case name, with or without a committed line, and the
  // microphone's permission.
  Q_INVOKABLE void setSession(const QString& name, bool withSegment) {
    if (withSegment && session->segments().isEmpty()) {
      TranscriptSegment line;
      line.id = QUuid::createUuid();
      line.original = CaptionText{QStringLiteral("Hello"), LanguageCode("en")};
      session->apply({SessionUpdate::State{{SessionState::Live{}}}});
      session->apply({SessionUpdate::Committed{{line}}});
    }
    if (!withSegment && !session->segments().isEmpty()) {
      session->apply({SessionUpdate::State{SessionState{}}});
      QCoro::waitFor(session->newSession());
      // What the engine answers a transcript reset with.
      session->apply({SessionUpdate::TranscriptReset{}});
    }
    session->apply({SessionUpdate::State{stateNamed(name)}});
  }
  Q_INVOKABLE void commitLine() {
    TranscriptSegment line;
    line.id = QUuid::createUuid();
    line.original = CaptionText{QStringLiteral("And more"), LanguageCode("en")};
    session->apply({SessionUpdate::Committed{{line}}});
  }
  Q_INVOKABLE int segmentCount() const { return session->segmentCount(); }
  Q_INVOKABLE void setMicrophoneDenied(bool denied) {
    microphone = denied ? MicrophonePermission::denied : MicrophonePermission::authorized;
    workspace->refreshMicrophoneStatus();
  }
  Q_INVOKABLE int stopCount() const { return stops; }
  // With or without the share model (its button and sheet); a shared session has a server one.
  Q_INVOKABLE void setShareBuilt(bool built) {
    share->setSheetPresented(false);
    share->serverSessionChanged(built ? std::optional(QStringLiteral("s1")) : std::nullopt);
    workspace->setShare(built ? share.get() : nullptr);
  }
  Q_INVOKABLE bool shareSheetPresented() const { return share->isSheetPresented(); }

  static SessionState stateNamed(const QString& state) {
    if (state == u"live") return {SessionState::Live{}};
    if (state == u"paused") return {SessionState::Paused{}};
    if (state == u"interrupted") return {SessionState::Paused{PauseReason::interruption}};
    if (state == u"connecting") return {SessionState::Connecting{}};
    if (state == u"stopping") return {SessionState::Stopping{}};
    if (state == u"failed") return {SessionState::Failed{SessionFailure::network}};
    if (state == u"ended") return {SessionState::Ended{}};
    return {};
  }

  // The dock's presentation for a state by case name ("live", "failed", ...).
  Q_INVOKABLE QVariantMap dockView(const QString& state, bool hasTranscript, bool canStart,
                                   bool share) const {
    return DockViews::view(DockPresentation::make(stateNamed(state), hasTranscript, canStart),
                           share);
  }

  // Permission rows for a denied microphone, with system audio denied too when asked.
  Q_INVOKABLE QVariantList permissionRows(bool request, bool systemAudio, bool requesting) const {
    const auto rows = DesktopPermissionNotice::rows(
        request ? MicrophonePermission::notDetermined : MicrophonePermission::denied,
        systemAudio ? SystemAudioPermission::denied : SystemAudioPermission::granted, request);
    return PermissionViews::rows(rows, requesting);
  }

  ManualClock clock;
  Localizer localizer;
  std::unique_ptr<testing::AssistantPanelRig> assistant;
  InMemoryDefaults defaults;
  InMemoryDefaults desktopDefaults;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<DesktopSettingsStore> desktop;
  std::unique_ptr<LiveSessionModel> session;
  QTemporaryDir dir;
  std::unique_ptr<CustomPresetStore> custom;
  std::unique_ptr<ContextPresetCatalogStore> catalog;
  std::unique_ptr<TopicModel> topics;
  MicrophonePermission microphone = MicrophonePermission::authorized;
  DesktopPermissionNotice notice;
  std::unique_ptr<WorkspaceModel> workspace;
  std::unique_ptr<ShareModel> share;
  IdleSession idleSession;
  std::unique_ptr<MicrophoneSwitchModel> microphoneSwitch;
  DesktopNavigation navigation;
  testing::AppModelRig app;
  SessionState state{};
  int installs = 0;
  int stops = 0;
  std::unique_ptr<AppUpdateModel> update;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::WorkspaceViewsSetup)

#include "workspace_qml_setup.moc"
