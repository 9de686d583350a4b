// The settings route's QML tests: the stores, an offline live session whose state the tests set,
// the navigation with a counted leave hook, the desktop actions with a counted restart and the
// release notes the tests choose, and the fast actions over the desktop store.

#include "QuorFeatures/assistant/fastactions/fast_actions_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/settings/settings_window_handles.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "tests/support/offline_live_session.h"
#include "tests/support/qml_test_setup.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QTimeZone>

#include <memory>

namespace quor {

// This object is both the setup and the fixture: it hands itself to QML as testSetup, so the tests
// call its invokable methods directly. Qt Quick Test calls the two slots by name, the first once
// per QML test file, which rebuilds the models but keeps the plain members such as the suites.
class SettingsViewSetup : public QObject {
  Q_OBJECT

 public slots:
  void qmlEngineAvailable(QQmlEngine* engine) {
    // App and desktop settings get separate suites here, and the language a third, so a write to
    // one cannot show up in another.
    settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"),
                                               QStringLiteral("macos"));
    desktop = std::make_unique<DesktopSettingsStore>(desktopDefaults, QStringLiteral("desktop.v1"),
                                                     settings->settings());
    session = testing::makeOfflineLiveSession(settings, clock, &localizer);
    // The update model sees a default session state, and its task closure finishes without doing
    // anything.
    update = std::make_unique<AppUpdateModel>(
        QStringLiteral("2.4.0 (112)"), [] { return SessionState{}; },
        []() -> QCoro::Task<void> { co_return; }, clock);
    navigation.setOnLeaveSettings([this] { ++leaves; });
    DesktopActions record;
    record.restartApp = [this] { ++restarts; };
    // The actions get the same suite that storedLanguage reads, so a language chosen on the page
    // can be checked there.
    record.interfaceLanguageDefaults = &languageDefaults;
    // Returns the member as it is at the time of the call, so notes chosen later by reset are
    // picked up without rebuilding the actions.
    record.changelog = [this] { return changelog; };
    actions = std::make_unique<DesktopActionsObject>(record);
    // The .invalid domain is reserved and never resolves, so a request that slips out cannot reach
    // a server.
    APIClient api(QUrl(QStringLiteral("https://backend.invalid")),
                  APIClient::urlSessionTransport(APIClient::sharedSession()), AuthHeaders::none());
    fastActions = std::make_unique<FastActionsModel>(*desktop, api);

    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testSetup"), this);
    context->setContextProperty(QStringLiteral("testNavigation"), &navigation);
    context->setContextProperty(QStringLiteral("testSession"), session.get());
    context->setContextProperty(QStringLiteral("testSettings"), settings.get());
    context->setContextProperty(QStringLiteral("testDesktop"), desktop.get());
    context->setContextProperty(QStringLiteral("testUpdate"), update.get());
    context->setContextProperty(QStringLiteral("testActions"), actions.get());
    context->setContextProperty(QStringLiteral("testFastActions"), fastActions.get());
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() {
    // The fast actions go first because they were built over the desktop store, which is released
    // last.
    fastActions.reset();
    actions.reset();
    update.reset();
    session.reset();
    desktop.reset();
  }

 public:
  // The general page shown, no session, no restart yet, the default fast actions, release notes
  // of `entries` releases (-1: unreadable).
  Q_INVOKABLE void reset(int entries = 2) {
    // Navigation is moved before the counters are cleared, so a leave caused by this reset is not
    // counted against the test.
    navigation.reset();
    navigation.open(SettingsPage::general);
    leaves = 0;
    restarts = 0;
    // No branch of setSession matches idle, so it falls through to the default state.
    setSession(QStringLiteral("idle"));
    fastActions->restoreDefaults();
    InterfaceLanguages::apply(InterfaceLanguage::system, languageDefaults);
    // Negative means unreadable notes, whereas 0 goes on to give a readable but empty list.
    if (entries < 0) {
      changelog = ChangelogState::unavailable();
      return;
    }
    QList<ChangelogEntry> list;
    // Counts down so the newest release comes first: 2 gives 1.2.0 of 2 January, then 1.1.0 of 1
    // January. The number is also the day, so dates stay valid up to 31 entries.
    for (int i = entries; i > 0; --i) {
      list.append({QStringLiteral("1.%1.0").arg(i),
                   QDateTime(QDate(2026, 1, i), QTime(0, 0), QTimeZone::utc()),
                   {QStringLiteral("Change %1 of a release whose notes run long enough to wrap "
                                   "over more than one line of the dialog's card")
                        .arg(i),
                    QStringLiteral("<b>kept as written</b>")}});
    }
    changelog = ChangelogState::entries(list);
  }
  Q_INVOKABLE void setSession(const QString& name) {
    SessionState state{};
    if (name == u"live") state = {SessionState::Live{}};
    if (name == u"paused") state = {SessionState::Paused{}};
    if (name == u"stopping") state = {SessionState::Stopping{}};
    if (name == u"ended") state = {SessionState::Ended{}};
    // The state goes in as a session update, through the model's own apply, so whatever watches
    // the model is told in the usual way.
    session->apply({SessionUpdate::State{state}});
  }
  Q_INVOKABLE int leaveCount() const { return leaves; }
  Q_INVOKABLE int restartCount() const { return restarts; }
  // Reads the language from the suite, so it shows what was saved and not what the page displays.
  Q_INVOKABLE QString storedLanguage() const {
    return toString(InterfaceLanguages::current(languageDefaults));
  }
  Q_INVOKABLE QStringList fastActionIds() const {
    QStringList ids;
    for (const FastAction& action : fastActions->actions()) ids << action.id;
    return ids;
  }
  Q_INVOKABLE void keepOnly(const QString& id) {
    // The list is gathered in full before the store is updated, so the loop never walks actions
    // that are being replaced. An id that matches nothing leaves an empty list.
    QList<FastAction> kept;
    for (const FastAction& action : fastActions->actions())
      if (action.id == id) kept << action;
    desktop->update([&](DesktopSettings& d) { d.fastActions = kept; });
  }

  // The clock, the localizer and the suites are declared before the models that use them, so they
  // outlive them even without cleanupTestCase.
  ManualClock clock;
  Localizer localizer;
  InMemoryDefaults defaults;
  InMemoryDefaults desktopDefaults;
  InMemoryDefaults languageDefaults;
  std::shared_ptr<SettingsStore> settings;
  std::unique_ptr<DesktopSettingsStore> desktop;
  std::unique_ptr<LiveSessionModel> session;
  std::unique_ptr<AppUpdateModel> update;
  DesktopNavigation navigation;
  std::unique_ptr<DesktopActionsObject> actions;
  std::unique_ptr<FastActionsModel> fastActions;
  // The notes count as unreadable until reset supplies some.
  ChangelogState changelog = ChangelogState::unavailable();
  int leaves = 0;
  int restarts = 0;
};

}  // namespace quor

QUOR_QML_TEST_SETUP(quor::SettingsViewSetup)

#include "settings_qml_setup.moc"
