// Qt Quick Test runner for the workspace's and the shell's views: the modules' static plug-ins,
// a navigation, an update model over a session state the tests set, and the dock presentations
// and permission rows the views are fed, handed to the tests as context properties.

#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "core/localization/localizer.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest/quicktest.h>
#include <QQmlContext>
#include <QQmlEngine>

#include <memory>

Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AppPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AccountsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace quor {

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
    QQmlContext* context = engine->rootContext();
    context->setContextProperty(QStringLiteral("testLocalizer"), &localizer);
    context->setContextProperty(QStringLiteral("testNavigation"), &navigation);
    context->setContextProperty(QStringLiteral("testUpdate"), update.get());
    context->setContextProperty(QStringLiteral("testSetup"), this);
    context->setContextProperty(QStringLiteral("testShotDir"),
                                qEnvironmentVariable("QUOR_SHOT_DIR"));
  }

  void cleanupTestCase() { update.reset(); }

 public:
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
  Q_INVOKABLE int stopCount() const { return stops; }

  // The dock's presentation for a state by case name ("live", "failed", ...).
  Q_INVOKABLE QVariantMap dockView(const QString& state, bool hasTranscript, bool canStart,
                                   bool share) const {
    SessionState s;
    if (state == u"live") s = {SessionState::Live{}};
    if (state == u"paused") s = {SessionState::Paused{}};
    if (state == u"connecting") s = {SessionState::Connecting{}};
    if (state == u"failed") s = {SessionState::Failed{SessionFailure::network}};
    if (state == u"ended") s = {SessionState::Ended{}};
    return DockViews::view(DockPresentation::make(s, hasTranscript, canStart), share);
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
  DesktopNavigation navigation;
  SessionState state{};
  int installs = 0;
  int stops = 0;
  std::unique_ptr<AppUpdateModel> update;
};

}  // namespace quor

QUICK_TEST_MAIN_WITH_SETUP(workspace, quor::WorkspaceViewsSetup)

#include "workspace_qml_main.moc"
