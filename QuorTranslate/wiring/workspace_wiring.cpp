/*
 * Builds the main window's models and connects them to the neighbours that other wiring made.
 * Navigation, permission notice and update model come first, then the record of actions, which
 * captures the navigation, and last the workspace model, which takes all of them. The models are
 * parented to the services' owner, and the returned pointers do not own them. Callbacks hold
 * models through guarded pointers and do nothing, or give a default, once the model is gone.
 */
#include "QuorTranslate/wiring/workspace_wiring.h"

#include "QuorFeatures/accounts/account_formatting.h"
#include "QuorFeatures/accounts/models/auth_model.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorFeatures/assistant/models/assistant_panel_model.h"
#include "QuorFeatures/live/models/live_session_model.h"
#include "QuorFeatures/settings/models/desktop_settings_store.h"
#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorFeatures/workspace/models/app_update_model.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "QuorFeatures/workspace/models/desktop_permission_notice.h"
#include "QuorFeatures/workspace/workspace_model.h"
#include "QuorTranslate/subtitle_panel_controller.h"
#include "core/config/app_environment.h"

#include <QDesktopServices>

#include <QPointer>

namespace quor {

namespace {

// Leaving the settings pages checks the block reason and the route again; the settings command
// is off while a workspace drawer is open.
DesktopNavigation* wireNavigation(const AppServices& services, AppModel* app,
                                  AppCommands& commands) {
  auto* navigation = new DesktopNavigation(services.owner);
  // May be null when there is no app model; leaving the settings then does nothing.
  QPointer<AppModel> model = app;
  TaskKeeper* tasks = services.tasks;
  navigation->setOnLeaveSettings([tasks, model] {
    if (!model) return;
    // The keeper holds the task until it finishes. The model is tested again inside, since it may
    // have gone by the time the body runs.
    tasks->spawn([model](CancellationToken) -> QCoro::Task<void> {
      if (!model) co_return;
      auto evaluating = model->onForeground();
      co_await std::move(evaluating);
    });
  });
  // The drawer state is passed as a plain yes or no: any open drawer counts, whichever it is.
  QObject::connect(navigation, &DesktopNavigation::drawerChanged, &commands,
                   [commands = &commands, navigation] {
                     commands->setDrawerOpen(navigation->drawer().has_value());
                   });
  return navigation;
}

// The update model sees the session only through two callbacks: one reads its state, the other
// stops it and waits for the stop to finish. Without a session the state is a default one and the
// stop ends at once.
AppUpdateModel* wireUpdateModel(const AppServices& services, LiveSessionModel& session,
                                AppCommands& commands) {
  QPointer<LiveSessionModel> running = &session;
  auto* update = new AppUpdateModel(
      AccountFormatting::versionText(services.environment->appVersion,
                                     services.environment->buildNumber),
      [running] { return running ? running->state() : SessionState{}; },
      [running]() -> QCoro::Task<void> {
        if (!running) co_return;
        auto stopping = running->stop();
        co_await std::move(stopping);
      },
      ContinuousClock::shared(), services.owner);
  // The application commands share this model with the workspace wiring.
  commands.setUpdates(update);
  return update;
}

// Fills the record of callbacks through which the workspace and the settings pages reach the
// desktop. The shell is captured as a plain pointer, so it must outlive every copy of the record.
DesktopActions desktopActions(const AppServices& services, AuthModel* authModel,
                              DesktopNavigation* navigation, AppShell& shell,
                              SubtitlePanelController& subtitlePanel, ChangelogState changelog,
                              AssistantPanelModel* assistant) {
  QPointer<AuthModel> auth = authModel;
  AppShell* target = &shell;
  // Answers no without an account model. Both settings openers share it and differ only in the
  // page they open.
  auto verificationPending = [auth] { return auth && auth->hasVerification(); };
  auto openWindow = [target] { target->openMainWindow(); };
  DesktopActions actions;
  actions.openSettings =
      settingsOpener(verificationPending, openWindow, navigation, SettingsPage::general);
  actions.openAccountSettings =
      settingsOpener(verificationPending, openWindow, navigation, SettingsPage::account);
  actions.openPrivacyPane = &DesktopPlatform::openPrivacyPane;
  actions.openSpokenContent = &DesktopPlatform::openSpokenContent;
  actions.microphoneStatus = &DesktopPlatform::microphoneStatus;
  actions.restartApp = [target] { target->restart(); };
  // A new assistant conversation.
  QPointer<AssistantPanelModel> chat = assistant;
  actions.newSession = [chat] {
    if (chat) chat->newChat();
  };
  actions.verifyEmail = [auth] {
    if (!auth) return;
    // Without a signed-in profile there is nothing to verify, so the action does nothing.
    if (const auto profile = auth->profile()) auth->promptVerification(*profile);
  };
  // A plain pointer into the services' shared defaults, valid only while those live.
  actions.interfaceLanguageDefaults = services.standardDefaults.get();
  actions.interfaceLanguageDomain = services.interfaceLanguageDomain;
  QPointer<SubtitlePanelController> panel = &subtitlePanel;
  // Reads the panel each time rather than a stored copy; a missing panel counts as not
  // click-through.
  actions.clickThrough.get = [panel] { return panel && panel->isClickThrough(); };
  actions.clickThrough.set = [panel](bool on) {
    if (panel) panel->setClickThrough(on);
  };
  actions.openWebsite = [] { QDesktopServices::openUrl(AppLinks::website()); };
  // The notes move into the closure, and each call returns a copy of them.
  actions.changelog = [changelog = std::move(changelog)] { return changelog; };
  return actions;
}

}  // namespace

WorkspaceWiring wireWorkspace(const AppServices& services, const SignInWiring& signIn,
                              LiveSessionModel& session, DesktopSettingsStore& desktop,
                              const WorkspaceNeighbours& neighbours) {
  WorkspaceWiring wiring;
  wiring.navigation = wireNavigation(services, signIn.app, neighbours.commands);
  wiring.permissionNotice = new DesktopPermissionNotice(services.owner);
  wiring.update = wireUpdateModel(services, session, neighbours.commands);
  // Needs the navigation made above. The record is complete before the workspace model receives
  // it, so later changes to it here could go unseen by the model.
  wiring.actions = desktopActions(services, signIn.auth, wiring.navigation, neighbours.shell,
                                  neighbours.panel, neighbours.changelog, neighbours.assistant);
  wiring.workspace =
      new WorkspaceModel(&session, &desktop, wiring.permissionNotice, wiring.navigation,
                         wiring.actions, ContinuousClock::shared(), services.owner);
  wiring.workspace->setSubtitlePresenter(&neighbours.panel);
  // The panel can be shown or hidden without the workspace asking, so its signal tells the model.
  QObject::connect(&neighbours.panel, &SubtitlePanelController::isVisibleChanged, wiring.workspace,
                   &WorkspaceModel::subtitlesChanged);
  wiring.workspace->setInterpreter(&neighbours.interpreter);
  wiring.workspace->setMicrophone(&neighbours.microphone);
  // Null when the build has no sharing.
  wiring.workspace->setShare(neighbours.share);
  return wiring;
}

}  // namespace quor
