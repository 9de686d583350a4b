// Not a test: draws the main window's shell and workspace in each session state, as the
// application would show them, and writes one PNG per state for a look under a real display
// (xvfb-run). The session model is real; its states come from the updates its engine would send.
//
//   workspace_screenshots OUT_DIR

#include "QuorDesign/text/ice_fonts.h"
#include "QuorDesign/text/texts.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/models/desktop_permission_notice.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "core/defaults/user_defaults.h"
#include "core/localization/localizer.h"
#include "core/secure/secure_store.h"
#include "tests/support/app_model_rig.h"
#include "tests/support/offline_live_session.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QDir>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>

// Builds one offline session model, the models around it and a shell view bound to them through
// context properties, then walks a table of shots. Each shot's prepare step changes the models,
// the event loop runs for a moment so the scene can follow, and the window is grabbed and saved.
// The shots share the models, so what one leaves behind is the start of the next: moving or
// removing an entry changes later pictures. The exit code is 2 without a folder argument, 1 when
// the scene or a picture fails, and 0 otherwise.
Q_IMPORT_QML_PLUGIN(QuorDesignPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_SettingsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AppPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_AccountsPlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_LivePlugin)
Q_IMPORT_QML_PLUGIN(QuorFeatures_WorkspacePlugin)

namespace quor {
namespace {

// The deletion date is a public field so that a shot can set or clear it. The session is told of a
// change by a separate accountChanged() call, as nothing here sends a signal.
class Account final : public LiveSessionAccount {
 public:
  std::optional<QString> pendingDeletionAt() const override { return deletionAt; }
  QCoro::Task<void> refresh() override { co_return; }
  std::optional<QString> deletionAt;
};

// Builds a finished English line with its Vietnamese translation. The id is new on each call, so
// two segments with the same text still count as different ones.
TranscriptSegment segment(const QString& speaker, const QString& original,
                          const QString& translation) {
  TranscriptSegment s;
  s.id = QUuid::createUuid();
  s.speaker = speaker;
  s.original = CaptionText{original, LanguageCode("en")};
  s.translation = CaptionText{translation, LanguageCode("vi")};
  return s;
}

// Repeaters' and loaders' items are found through the item tree, not the object tree.
QQuickItem* findItem(QQuickItem* item, const QString& name) {
  // A null item is accepted, so a search from a missing root simply finds nothing.
  if (!item) return nullptr;
  if (item->objectName() == name) return item;
  // Depth first in child order: if two items share the name, the first one met on the way down
  // wins.
  for (QQuickItem* child : item->childItems()) {
    if (QQuickItem* found = findItem(child, name)) return found;
  }
  return nullptr;
}

}  // namespace
}  // namespace quor

int main(int argc, char** argv) {
  using namespace quor;
  QGuiApplication application(argc, argv);
  design::IceFonts::ensureLoaded();
  // Checked after the application object exists, because QGuiApplication takes Qt's own options
  // such as -platform out of argc and argv. What is left at index 1 is the folder.
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT_DIR\n", argv[0]);
    return 2;
  }
  const QDir out(QString::fromLocal8Bit(argv[1]));
  QDir().mkpath(out.path());

  ManualClock clock;
  InMemoryDefaults defaults;
  InMemoryDefaults desktopDefaults;
  Localizer localizer;
  auto settings = std::make_shared<SettingsStore>(defaults, QStringLiteral("settings.v2"), "macos");
  DesktopSettingsStore desktop(desktopDefaults, QStringLiteral("desktop.v1"), settings->settings());
  auto account = std::make_shared<Account>();
  const std::unique_ptr<LiveSessionModel> offline =
      testing::makeOfflineLiveSession(settings, clock, &localizer, account);
  LiveSessionModel& session = *offline;
  DesktopNavigation navigation;
  DesktopPermissionNotice notice;
  // Asks for the session's state through the callback, so it sees the state at the moment it asks
  // and not the one at construction.
  AppUpdateModel update(
      QStringLiteral("2.4 (120)"), [&session] { return session.state(); },
      []() -> QCoro::Task<void> { co_return; }, clock);
  // Captured by reference below: a shot changes the answer by assigning this variable, then has
  // the workspace read it again.
  MicrophonePermission microphone = MicrophonePermission::authorized;
  DesktopActions actions;
  actions.microphoneStatus = [&microphone] { return microphone; };
  WorkspaceModel workspace(&session, &desktop, &notice, &navigation, actions, clock);
  testing::AppModelRig app;

  auto state = [&session](SessionState s) { session.apply({SessionUpdate::State{std::move(s)}}); };
  auto transcript = [&session] {
    session.apply(
        {SessionUpdate::Committed{{segment("1", "Good morning, thanks for joining the call.",
                                           "Chào buổi sáng, cảm ơn đã tham gia cuộc gọi."),
                                   segment("2", "Shall we go over the delivery schedule?",
                                           "Chúng ta xem lại lịch giao hàng nhé?")}}});
  };
  // Declared before the table because a later shot captures it by reference. It is filled once the
  // scene exists, which is before the first prepare step runs.
  QQuickItem* root = nullptr;
  struct Shot {
    const char* name;
    int width;
    // Runs just before its picture. An empty one keeps the state of the shot before, as 06 does to
    // show the live view at 1100 instead of 1360.
    std::function<void()> prepare;
  };
  const Shot shots[] = {
      {"01-launching", 1360, [] {}},
      {"02-ready-idle", 1360, [&] { app.showReady(); }},
      {"03-ready-update-badge", 1360, [&] { update.updateReady(QStringLiteral("2.5"), [] {}); }},
      {"04-connecting", 1360, [&] { state({SessionState::Connecting{}}); }},
      {"05-live", 1360,
       [&] {
         // The two lines committed here stay for the shots that follow; the prepare steps do not
         // reset the transcript until shot 13.
         state({SessionState::Live{}});
         transcript();
         session.apply({SessionUpdate::Level{0.6F}});
       }},
      {"06-live-narrow", 1100, [] {}},
      {"07-paused", 1360, [&] { state({SessionState::Paused{PauseReason::user}}); }},
      {"08-source-lost", 1360, [&] { state({SessionState::Paused{PauseReason::sourceLost}}); }},
      {"09-failed-network", 1360, [&] { state({SessionState::Failed{SessionFailure::network}}); }},
      {"10-ended-with-transcript", 1360, [&] { state({SessionState::Ended{EndReason::user}}); }},
      {"11-pending-deletion", 1360,
       [&] {
         // The date has to be in place before the call, since accountChanged() carries no value
         // itself.
         account->deletionAt = QStringLiteral("2027-01-30T10:00:00Z");
         session.accountChanged();
       }},
      {"12-failed-permission-narrow", 1100,
       [&] {
         // The variable is changed first, then read by the refresh, and only then does the session
         // fail for lack of permission.
         microphone = MicrophonePermission::denied;
         workspace.refreshMicrophoneStatus();
         state({SessionState::Failed{SessionFailure::permission}});
       }},
      {"13-idle-permission-banner", 1360,
       [&] {
         // Undoes shots 11 and 12: no deletion date, an empty transcript, the idle state. The
         // microphone stays denied, which is what this picture is about.
         account->deletionAt.reset();
         session.accountChanged();
         QCoro::waitFor(session.newSession());
         session.apply({SessionUpdate::TranscriptReset{}});
         state({SessionState::Idle{}});
       }},
      {"14-start-focused-by-keyboard", 1360,
       [&] {
         // The tab reason makes Qt treat the focus as coming from the keyboard, which controls use
         // to decide whether to draw a focus ring.
         if (auto* start = findItem(root, QStringLiteral("desktop.dock.start"))) {
           start->forceActiveFocus(Qt::TabFocusReason);
         }
       }},
      {"15-update-confirmation", 1360,
       [&] {
         // Set before the tap, because the update model reads the session's state through its
         // callback.
         state({SessionState::Live{}});
         update.badgeTapped();
       }},
      {"16-blocked", 1360,
       [&] {
         // Closes the confirmation the previous shot asked for, so that it is not carried into
         // this picture.
         update.setConfirmingInstall(false);
         app.showBlocked(QStringLiteral("Back at 5 o'clock."));
       }},
  };

  QQuickView view;
  QQmlContext* context = view.rootContext();
  // These names are used by the inline scene below, so they must be set before it is created in
  // this context.
  context->setContextProperty("shotApp", app.app());
  context->setContextProperty("shotNavigation", &navigation);
  context->setContextProperty("shotUpdate", &update);
  context->setContextProperty("shotWorkspace", &workspace);
  quor::design::useLocalizer(*view.engine(), &localizer);
  // The root item follows the window's size, so a shot's width becomes the shell's width.
  view.setResizeMode(QQuickView::SizeRootObjectToView);
  QQmlComponent scene(view.engine());
  scene.setData(R"(import QtQuick; import QuorFeatures.Workspace
    DesktopShellView { app: shotApp; navigation: shotNavigation; update: shotUpdate
      workspace: Component { WorkspaceView { workspace: shotWorkspace; navigation: shotNavigation
      } } })",
                QUrl(QStringLiteral("qrc:/workspace_screenshots.qml")));
  root = qobject_cast<QQuickItem*>(scene.create(context));
  if (!root) {
    for (const auto& error : scene.errors())
      std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    return 1;
  }
  view.setContent(QUrl(), &scene, root);
  int failures = 0;
  for (const auto& shot : shots) {
    shot.prepare();
    view.resize(shot.width, 826);
    view.show();
    view.requestActivate();
    QEventLoop settle;
    // Gives bindings, loaders and animations 400 ms of running event loop before the grab; a grab
    // straight after prepare could catch a half-changed scene.
    QTimer::singleShot(400, &settle, &QEventLoop::quit);
    settle.exec();
    const QImage image = view.grabWindow();
    const QString path = out.filePath(QString::fromLatin1(shot.name) + QStringLiteral(".png"));
    // An empty grab counts as a failure like an unsaved file. The loop goes on, so one bad picture
    // does not cost the others.
    if (image.isNull() || !image.save(path)) {
      std::fprintf(stderr, "could not write %s\n", qPrintable(path));
      ++failures;
    } else {
      std::printf("%s\n", qPrintable(path));
    }
  }
  return failures == 0 ? 0 : 1;
}
