// Qt Quick Test runner for the workspace's transcript, language bar, welcome scene and
// interpreter popover: the design, settings, live and workspace modules' static plug-ins, and one
// idle live session model with real settings stores, which the tests fill through `testSetup`.

#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QQmlContext>
#include <QQmlEngine>

#include <qcoro/qcorotask.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace quor {
namespace {

// Refuses each connection as a network failure, so a session started by a test never gets an open
// channel.
class NullChannel final : public TranslationChannel {
 public:
  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(SessionRequest,
                                                                     SessionCredential) override {
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  }
};

// Drops the callback it is given, so the session never hears of a network change from here.
class QuietPath final : public NetworkPathMonitor {
 public:
  void start(std::function<void(bool)>) override {}
  void cancel() override {}
};

// Turns the names used in QML into states. A name not listed gives nullopt, and states with a
// reason, such as paused and ended, get their default one.
std::optional<SessionState> stateNamed(const QString& name) {
  if (name == u"idle") return SessionState{SessionState::Idle{}};
  if (name == u"connecting") return SessionState{SessionState::Connecting{}};
  if (name == u"live") return SessionState{SessionState::Live{}};
  if (name == u"paused") return SessionState{SessionState::Paused{}};
  if (name == u"reconnecting") return SessionState{SessionState::Reconnecting{3}};
  if (name == u"stopping") return SessionState{SessionState::Stopping{}};
  if (name == u"ended") return SessionState{SessionState::Ended{}};
  return std::nullopt;
}

}  // namespace

// Qt Quick Test finds qmlEngineAvailable and cleanupTestCase by name through the meta-object. They
// must stay slots with these names, or they are quietly not called.
class WorkspaceViewsSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    AppEnvironment environment;
    // The .invalid domain is reserved and never resolves, so a stray request fails instead of
    // reaching a real service.
    environment.apiBaseURL = QUrl(QStringLiteral("https://backend.invalid"));
    environment.proxyWebSocketURL = QUrl(QStringLiteral("wss://speech.invalid/ws"));
    APIClient api(environment.apiBaseURL,
                  APIClient::urlSessionTransport(APIClient::sharedSession()), AuthHeaders::none());
    auto secure = std::make_shared<InMemorySecureStore>();
    PlatformCapabilities platform(
        QStringLiteral("macos"), SubtitleSurface::panel, [] { return true; }, [](bool) {});
    // The audio factory returns a null source and the channel factory a new NullChannel on each
    // call, so the session has neither sound nor a connection behind it.
    Dependencies deps(
        environment, api, nullptr,
        std::make_shared<DeviceIdentityStore>(api, secure, QStringLiteral("macos"),
                                              QStringLiteral("1.0"),
                                              [] { return QStringLiteral("UTC"); }),
        std::make_shared<AppConfigService>(api, std::make_shared<InMemoryDefaults>(),
                                           QStringLiteral("appConfig.v1")),
        secure, settings, [](AudioSourceKind) { return std::shared_ptr<AudioSource>(); },
        [] { return std::make_shared<NullChannel>(); }, SessionPolicy::desktop(),
        std::move(platform), {}, nullptr, {});
    // Must be set before deps is moved into the session below.
    deps.autoContextTicks = [] { return AsyncStream<Tick>(); };
    // The session is given the addresses of clock and localizer, which are members here and so
    // have to outlive it.
    session = std::make_unique<LiveSessionModel>(
        std::move(deps),
        LiveSessionSeams{nullptr, std::make_shared<QuietPath>(), &clock, {}, {}, &localizer});

    QQmlContext* context = engine->rootContext();
    // A context property does not take ownership: the session stays with this object.
    context->setContextProperty(QStringLiteral("testSession"), session.get());
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testSetup"), this);
    // Where the views write pictures of themselves when asked (looking at them by eye).
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  // Called by Qt Quick Test once the tests have run, so the session goes while the clock, the
  // localizer and the settings are still alive.
  void cleanupTestCase() { session.reset(); }

  // An empty transcript, no live line, the idle state and the default language pair.
  Q_INVOKABLE void reset() {
    // Only the session and the settings go back to their start. The line counter runs on, so a
    // line committed after a reset has a new number.
    session->apply(SessionUpdate::live(std::nullopt));
    setState(QStringLiteral("idle"));
    // newSession() is a coroutine; waiting here means the test finds it finished when reset()
    // returns.
    QCoro::waitFor(session->newSession());
    session->apply(SessionUpdate::transcriptReset());
    settings->update([](AppSettings& s) {
      s.pair = {SourceLanguage::automatic(), LanguageCode("en")};
      s.recentLanguages.clear();
    });
  }

  // Commits `count` segments; every third has no translation, speakers cycle through three.
  Q_INVOKABLE void commit(int count, const QString& originalLanguage = QStringLiteral("en")) {
    QList<TranscriptSegment> segments;
    for (int i = 0; i < count; ++i) {
      const int n = next_++;
      TranscriptSegment s;
      s.id = QUuid::createUuid();
      s.speaker = QString::number(n % 3);
      s.original = {QStringLiteral("Line %1 of what was said in the meeting today").arg(n),
                    LanguageCode::fromRaw(originalLanguage)};
      if (n % 3 != 2) {
        s.translation =
            CaptionText{QStringLiteral("Dòng %1 của điều đã nói").arg(n), LanguageCode("vi")};
      }
      s.startMs = n * 1000;
      s.endMs = n * 1000 + 900;
      segments.append(s);
    }
    // The whole batch goes in as one update, so the views see one change and not one per segment.
    session->apply(SessionUpdate::committed(segments));
  }

  // An empty text takes the live line away instead of showing a blank one. Any other text is shown
  // for speaker "1" with "…" as its translation.
  Q_INVOKABLE void setLiveLine(const QString& text) {
    if (text.isEmpty()) {
      session->apply(SessionUpdate::live(std::nullopt));
      return;
    }
    session->apply(SessionUpdate::live(LiveLine{QStringLiteral("1"),
                                                {text, LanguageCode("en")},
                                                {QStringLiteral("…"), LanguageCode("vi")}}));
  }

  // An unknown name leaves the state as it was and reports nothing, so a test has to spell it
  // exactly.
  Q_INVOKABLE void setState(const QString& name) {
    if (auto state = stateNamed(name)) session->apply(SessionUpdate::state(*state));
  }

  // Only the source can be "auto"; the target is always read as a language code.
  Q_INVOKABLE void setPair(const QString& source, const QString& target) {
    settings->update([&](AppSettings& s) {
      s.pair = {source == u"auto" ? SourceLanguage::automatic()
                                  : SourceLanguage::specific(LanguageCode::fromRaw(source)),
                LanguageCode::fromRaw(target)};
    });
  }
  // Gives the pair as one string that a test can compare: after reset() it is "auto>en".
  Q_INVOKABLE QString savedPair() const {
    const LanguagePair pair = settings->settings().pair;
    const auto code = pair.source.code();
    return (code ? code->rawValue : QStringLiteral("auto")) + u'>' + pair.target.rawValue;
  }
  Q_INVOKABLE QStringList recentLanguages() const {
    QStringList out;
    for (const auto& code : settings->settings().recentLanguages) out.append(code.rawValue);
    return out;
  }

 public:
  // Members are destroyed in reverse order, so the session, declared after what it was given, goes
  // before it.
  ManualClock clock;
  InMemoryDefaults defaults;
  Localizer localizer;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<LiveSessionModel> session;
  int next_ = 0;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(workspace_views, quor::WorkspaceViewsSetup)

#include "workspace_views_qml_main.moc"
