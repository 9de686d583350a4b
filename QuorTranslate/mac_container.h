#pragma once

// The composition root: one per process, built before the first window. It builds every
// long-lived service and model in a fixed order, one feature's wiring after another
// (QuorTranslate/wiring/), and keeps them for the life of the process. It does no feature work
// of its own.

#include "QuorFeatures/app/models/app_model.h"
#include "QuorTranslate/sleep_assertion.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "QuorTranslate/wiring/account_wiring.h"
#include "QuorTranslate/wiring/app_commands.h"
#include "QuorTranslate/wiring/app_services.h"
#include "QuorTranslate/wiring/app_shell.h"
#include "QuorTranslate/wiring/assistant_chat_wiring.h"
#include "QuorTranslate/wiring/interpreter_wiring.h"
#include "QuorTranslate/wiring/settings_window_wiring.h"
#include "QuorTranslate/wiring/shell_wiring.h"
#include "QuorTranslate/wiring/task_keeper.h"
#include "QuorTranslate/wiring/update_wiring.h"
#include "QuorTranslate/wiring/workspace_wiring.h"
#include "core/config/changelog.h"
#include "core/localization/localizer.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFont>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

class QQmlEngine;

namespace quor {

class AccountModel;
class AppModel;
class AppUpdateModel;
class AppUpdater;
class AssistantChatModel;
class AssistantPanelModel;
class FastActionsModel;
class AuthModel;
class DesktopNavigation;
class DesktopPermissionNotice;
class DesktopSettingsStore;
class DesktopSignOutCleanup;
class InterpreterModel;
class LiveSessionControls;
class LiveSessionModel;
class MacCaptureHub;
class MenuBarContent;
class MicrophoneSwitchModel;
class SettingsStore;
class ShareModel;
class StatusItem;
class SubtitlePanelController;
class TerminationWatcher;
class TopicModel;
class VirtualMicFeedCoordinator;
class VirtualMicModel;
class WorkspaceModel;

class MacContainer : public QObject, public AppShell {
  Q_OBJECT
 public:
  static constexpr QSize initialWindowSize{1360, 880};
  static constexpr QSize minimumWindowSize{1024, 700};

  using BuildConfiguration = quor::BuildConfiguration;

  // Stops the program when the build configuration lacks its required keys.
  explicit MacContainer(QQmlEngine& engine, QObject* parent = nullptr,
                        const BuildConfiguration& configuration = {});
  ~MacContainer() override;

  Localizer& localizer() { return localizer_; }
  const Dependencies& deps() const { return *services_->deps; }
  AppModel* app() const { return signIn_.app; }
  AuthModel* auth() const { return signIn_.auth; }
  AccountModel* account() const { return accounts_.account; }
  LiveSessionModel* session() const { return session_; }
  SettingsStore* settings() const { return services_->settings; }
  // The conversation topics the context drawer offers.
  TopicModel* topics() const { return topics_; }
  DesktopSettingsStore* desktop() const { return desktop_; }
  SubtitlePresenterProxy& subtitlePresenter() { return *services_->presenter; }
  SubtitlePanelController* panel() const { return panel_; }
  MenuBarContent* menu() const { return shell_.menu; }
  AppCommands* commands() const { return shell_.commands; }
  SleepAssertion* sleepAssertion() const { return services_->sleep; }
  const ChangelogState& changelog() const { return changelog_; }
  const QString& interfaceLanguageDomain() const { return services_->interfaceLanguageDomain; }
  AppUpdater* updater() const { return updater_; }
  TerminationWatcher* terminationWatcher() const { return terminationWatcher_; }
  // The main window's own models.
  DesktopNavigation* navigation() const { return workspace_.navigation; }
  AppUpdateModel* update() const { return workspace_.update; }
  DesktopPermissionNotice* permissionNotice() const { return workspace_.permissionNotice; }
  WorkspaceModel* workspace() const { return workspace_.workspace; }
  DesktopSignOutCleanup* signOutCleanup() const { return signOutCleanup_; }
  // The virtual microphone: its driver model (the main window's "virtualMic") and the feed
  // coordinator that the capture hub claims it through.
  VirtualMicModel* virtualMic() const { return interpreter_.virtualMic; }
  const std::shared_ptr<VirtualMicFeedCoordinator>& feedCoordinator() const {
    return interpreter_.feed;
  }
  // Spoken translation; QML reaches the first two as "interpreter" and "microphone".
  InterpreterModel* interpreter() const { return interpreter_.interpreter; }
  MicrophoneSwitchModel* microphone() const { return interpreter_.microphone; }
  MacCaptureHub* capture() const { return services_->capture; }
  // The assistant chat; the assistant panel starts it.
  AssistantChatModel* assistantChat() const { return assistant_.chat; }
  // The workspace's AI column ("assistant") and the user's fast actions ("fastActions").
  AssistantPanelModel* assistant() const { return assistant_.panel; }
  FastActionsModel* fastActions() const { return assistant_.fastActions; }
  // Sharing the live session; none when the build names no share join base URL.
  ShareModel* share() const { return share_; }
  // The settings route's actions, subtitle panel and fast actions.
  const SettingsWindowWiring& settingsWindow() const { return settingsWindow_; }

  // What the main window (Main.qml) is handed: every model its views need.
  QVariantMap windowProperties();
  // The main window, once the entry has made it.
  void setMainWindow(QQuickWindow* window);
  // Makes the font engines of the fonts the workspace's text was set in at the last start that
  // opened on it; for a start that will open on it too, while the workspace's types compile.
  void prepareWorkspaceFonts();
  void openMainWindow() override;
  // Flushes the settings and either runs a waiting install or starts a new instance and quits.
  void restart() override;
  void quit() override;

  // What the menu's session entries and the panel's lines read; the live-session model's bridge
  // unless a test replaces it.
  void setSession(LiveSessionControls* session);
  // How the process ends; replaceable for tests.
  std::function<void()> terminate = [] { QCoreApplication::quit(); };
  // How a restart starts the new instance (a detached process); replaceable for tests.
  static bool startDetached(const QString& program, const QStringList& arguments);
  std::function<bool(const QString& program, const QStringList& arguments)> relaunch =
      &MacContainer::startDetached;

 private:
  void wireMainWindow();
  // Runs, once, what the first screen the user can use does not need.
  void firstScreenDrawn();
  void keepWorkspaceFonts();

  Localizer localizer_;
  TaskKeeper tasks_;
  QPointer<QQuickWindow> mainWindow_;
  std::unique_ptr<AppServices> services_;
  AccountWiring accounts_;
  LiveSessionModel* session_ = nullptr;
  SignInWiring signIn_;
  TopicModel* topics_ = nullptr;
  DesktopSettingsStore* desktop_ = nullptr;
  AssistantChatWiring assistant_;
  ShareModel* share_ = nullptr;
  DesktopSignOutCleanup* signOutCleanup_ = nullptr;
  TerminationWatcher* terminationWatcher_ = nullptr;
  SubtitlePanelController* panel_ = nullptr;
  InterpreterWiring interpreter_;
  ChangelogState changelog_;
  ShellWiring shell_;
  WorkspaceWiring workspace_;
  AppUpdater* updater_ = nullptr;
  SettingsWindowWiring settingsWindow_;

  // The workspace's fonts as the last start left them, and their engines, kept until it is drawn.
  QByteArray workspaceFonts_;
  QList<QFont> preparedFonts_;

  QPointer<LiveSessionControls> controls_;
  StatusItem* status_ = nullptr;
  bool quitting_ = false;
  bool firstFrameSeen_ = false;
  bool firstScreenSeen_ = false;
};

}  // namespace quor
