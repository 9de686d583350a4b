#pragma once

// The composition root: one per process, built before the first window. It builds every
// long-lived service and model in a fixed order, hands each what it needs, wires them together
// and keeps them for the life of the process. It does no feature work of its own.
//
// The assistant panel is not placed in the window yet, and sharing and the settings pages do not
// exist yet: nothing here builds them, and their controls are absent.

#include "QuorAudio/capture/mac_capture_seams.h"
#include "QuorFeatures/app/models/app_model.h"
#include "QuorTranslate/sleep_assertion.h"
#include "QuorTranslate/subtitle_presenter_proxy.h"
#include "api/auth/identity_functions.h"
#include "api/services/dependencies.h"
#include "core/async/task.h"
#include "core/config/changelog.h"
#include "core/defaults/defaults_suite.h"
#include "core/localization/localizer.h"

#include <QCoreApplication>
#include <QObject>
#include <QPointer>
#include <QQuickWindow>
#include <QSize>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QQmlEngine;

namespace quor {

class AccountBridge;
class AssistantChatModel;
class AppUpdateModel;
class DesktopNavigation;
class DesktopPermissionNotice;
class DesktopSignOutCleanup;
class WorkspaceModel;
class AccountModel;
class AppUpdater;
class AuthModel;
class DesktopPendingVerification;
class EmailVerificationGate;
class InterpreterModel;
class InterpreterSessionBridge;
class LiveSessionBridge;
class MacCaptureHub;
class MicrophoneSwitchModel;
class SpeechSynthesizing;
class LiveSessionModel;
class SignOutCleanup;
class ContextPresetCatalogStore;
class CustomPresetStore;
class DesktopSettingsStore;
class LiveSessionControls;
class MenuBarContent;
class SettingsStore;
class StatusItem;
class SubtitlePanelController;
class TerminationWatcher;
class UpdateFramework;
class VirtualMicFeedCoordinator;
class VirtualMicModel;
class SpeechSynthesizing;

// The application-wide commands the main window and the tray reach.
class AppCommands : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool settingsEnabled READ settingsEnabled NOTIFY settingsEnabledChanged)
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
  Q_PROPERTY(QObject* menu READ menu CONSTANT)

 public:
  explicit AppCommands(QObject* parent = nullptr) : QObject(parent) {}

  bool settingsEnabled() const { return !verificationPending_ && !drawerOpen_; }
  bool canCheckForUpdates() const { return canCheck_; }
  bool trayAvailable() const { return trayAvailable_; }
  QObject* menu() const { return menu_; }

  Q_INVOKABLE void openSettings();
  Q_INVOKABLE void checkForUpdates();
  Q_INVOKABLE void restart();
  Q_INVOKABLE void quit();

  // Wired by the container.
  std::function<void()> onOpenSettings;
  std::function<void()> onCheckForUpdates;
  std::function<void()> onRestart;
  std::function<void()> onQuit;
  void setCanCheckForUpdates(bool on);
  void setTrayAvailable(bool on);
  void setVerificationPending(bool on);
  void setDrawerOpen(bool on);
  void setMenu(QObject* menu) { menu_ = menu; }

 signals:
  void settingsEnabledChanged();
  void canCheckForUpdatesChanged();
  void trayAvailableChanged();

 private:
  bool verificationPending_ = false;
  bool drawerOpen_ = false;
  bool canCheck_ = false;
  bool trayAvailable_ = false;
  QObject* menu_ = nullptr;
};

class MacContainer : public QObject {
  Q_OBJECT
 public:
  static constexpr QSize initialWindowSize{1360, 880};
  static constexpr QSize minimumWindowSize{1024, 700};

  // Where the build configuration is read: the application's resources. A build made for tests
  // may replace keys of the info dictionary and read the identity options from another folder,
  // so that it reaches services the test started.
  struct BuildConfiguration {
    QVariantMap infoOverrides;
    QString identityFolder;  // empty: the resources' folder
  };

  // Stops the program when the build configuration lacks its required keys.
  explicit MacContainer(QQmlEngine& engine, QObject* parent = nullptr,
                        const BuildConfiguration& configuration = {});
  ~MacContainer() override;

  Localizer& localizer() { return localizer_; }
  const Dependencies& deps() const { return *deps_; }
  AppModel* app() const { return app_; }
  AuthModel* auth() const { return auth_; }
  AccountModel* account() const { return account_; }
  LiveSessionModel* session() const { return session_; }
  SettingsStore* settings() const;
  DesktopSettingsStore* desktop() const { return desktop_; }
  SubtitlePresenterProxy& subtitlePresenter() { return *presenter_; }
  SubtitlePanelController* panel() const { return panel_; }
  MenuBarContent* menu() const { return menu_; }
  AppCommands* commands() const { return commands_; }
  SleepAssertion* sleepAssertion() const { return sleep_; }
  const ChangelogState& changelog() const { return changelog_; }
  const QString& interfaceLanguageDomain() const { return interfaceLanguageDomain_; }
  AppUpdater* updater() const { return updater_; }
  TerminationWatcher* terminationWatcher() const { return terminationWatcher_; }
  // The main window's own models.
  DesktopNavigation* navigation() const { return navigation_; }
  AppUpdateModel* update() const { return update_; }
  DesktopPermissionNotice* permissionNotice() const { return permissionNotice_; }
  WorkspaceModel* workspace() const { return workspace_; }
  DesktopSignOutCleanup* signOutCleanup() const { return signOutCleanup_; }
  // The virtual microphone: its driver model (the main window's "virtualMic") and the feed
  // coordinator that the capture hub claims it through.
  VirtualMicModel* virtualMic() const { return virtualMic_; }
  const std::shared_ptr<VirtualMicFeedCoordinator>& feedCoordinator() const {
    return feedCoordinator_;
  }
  // Spoken translation; QML reaches the first two as "interpreter" and "microphone".
  InterpreterModel* interpreter() const { return interpreter_; }
  MicrophoneSwitchModel* microphone() const { return microphone_; }
  MacCaptureHub* capture() const { return capture_; }
  // The assistant chat; the assistant panel starts it.
  AssistantChatModel* assistantChat() const { return assistantChat_; }

  // The main window, once the entry has made it.
  void setMainWindow(QQuickWindow* window);
  // Shows the main window, bringing it back when it was closed.
  void openMainWindow();
  // Flushes the settings and either runs a waiting install or starts a new instance and quits.
  void restart();
  // Stops a running session first, waiting a bounded time for the service's last words.
  void quit();

  // What the menu's session entries and the panel's lines read; the live-session model's bridge
  // unless a test replaces it.
  void setSession(LiveSessionControls* session);
  // How the process ends; replaceable for tests.
  std::function<void()> terminate = [] { QCoreApplication::quit(); };

 private:
  void wireMainWindow();
  void buildWorkspace(const QString& currentVersion);
  // Keeps a started task until it finishes; the container's end cancels what is left.
  template <TaskBody Body>
  void spawn(Body body) {
    std::erase_if(tasks_, [](const TaskHandle& task) { return task.isFinished(); });
    tasks_.push_back(TaskHandle::start(std::move(body)));
  }

  Localizer localizer_;
  std::unique_ptr<DefaultsSuite> standardDefaults_;
  std::shared_ptr<UserDefaults> configDefaults_;
  std::shared_ptr<DeviceTokenReader> reader_;
  std::unique_ptr<ContextPresetCatalogStore> catalog_;
  std::unique_ptr<CustomPresetStore> customPresets_;
  SleepAssertion* sleep_ = nullptr;
  std::shared_ptr<SubtitlePresenterProxy> presenter_;
  std::optional<Dependencies> deps_;
  // Present only when the identity service is configured.
  std::shared_ptr<EmailVerificationGate> gate_;
  AccountModel* account_ = nullptr;
  std::shared_ptr<AccountBridge> accountBridge_;
  LiveSessionModel* session_ = nullptr;
  AppModel* app_ = nullptr;
  AuthModel* auth_ = nullptr;
  DesktopPendingVerification* pendingVerification_ = nullptr;
  DesktopSignOutCleanup* signOutCleanup_ = nullptr;
  DesktopNavigation* navigation_ = nullptr;
  AppUpdateModel* update_ = nullptr;
  DesktopPermissionNotice* permissionNotice_ = nullptr;
  WorkspaceModel* workspace_ = nullptr;
  DesktopSettingsStore* desktop_ = nullptr;
  AssistantChatModel* assistantChat_ = nullptr;
  SubtitlePanelController* panel_ = nullptr;
  QPointer<LiveSessionControls> controls_;
  MenuBarContent* menu_ = nullptr;
  StatusItem* status_ = nullptr;
  AppCommands* commands_ = nullptr;
  ChangelogState changelog_;
  QString interfaceLanguageDomain_;
  AppUpdater* updater_ = nullptr;
  TerminationWatcher* terminationWatcher_ = nullptr;
  // --- interpreter ---
  MacCaptureHub* capture_ = nullptr;
  std::unique_ptr<SpeechSynthesizing> synthesizer_;
  std::unique_ptr<InterpreterSessionBridge> interpreterSession_;
  MicrophoneSwitchModel* microphone_ = nullptr;
  InterpreterModel* interpreter_ = nullptr;
  // --- end interpreter ---
  QPointer<QQuickWindow> mainWindow_;
  bool quitting_ = false;
  bool firstFrameSeen_ = false;
  std::vector<TaskHandle> tasks_;
  // The virtual microphone.
  VirtualMicProbe virtualMicProbe_;
  std::shared_ptr<VirtualMicFeedCoordinator> feedCoordinator_;
  VirtualMicModel* virtualMic_ = nullptr;
};

// The framework the build configuration asks for: the signed feed when a feed address and key
// are configured, else one that cannot check.
std::unique_ptr<UpdateFramework> makeUpdateFramework(const QVariantMap& info,
                                                     const Localizer& localizer);

}  // namespace quor
