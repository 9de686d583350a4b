#pragma once

// The application-wide commands the main window and the tray reach: settings, update check,
// restart and quit, with the states that enable them.

#include "QuorTranslate/wiring/app_shell.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quor {

class AppUpdateModel;

class AppCommands : public QObject {
  Q_OBJECT
  Q_PROPERTY(bool settingsEnabled READ settingsEnabled NOTIFY settingsEnabledChanged)
  Q_PROPERTY(bool canCheckForUpdates READ canCheckForUpdates NOTIFY canCheckForUpdatesChanged)
  Q_PROPERTY(bool trayAvailable READ trayAvailable NOTIFY trayAvailableChanged)
  // The remote configuration blocks the application: only quitting and updating work.
  Q_PROPERTY(bool blocked READ blocked NOTIFY blockedChanged)
  // The main window has drawn the first screen the user can use (or waited long enough for it):
  // what that screen does not need is loaded from then on.
  Q_PROPERTY(bool firstScreenDrawn READ firstScreenDrawn NOTIFY firstScreenDrawnChanged)
  Q_PROPERTY(QObject* menu READ menu CONSTANT)

 public:
  explicit AppCommands(AppShell& shell, QObject* parent = nullptr)
      : QObject(parent), shell_(shell) {}

  bool settingsEnabled() const { return !verificationPending_ && !drawerOpen_ && !blocked_; }
  bool blocked() const { return blocked_; }
  bool canCheckForUpdates() const { return canCheck_; }
  // Asked of the desktop the first time it is read, unless set before.
  bool trayAvailable() const;
  bool firstScreenDrawn() const { return firstScreenDrawn_; }
  QObject* menu() const { return menu_; }

  Q_INVOKABLE void openSettings();
  // Brings up the main window on its first settings page; without one only the window comes.
  void setSettingsOpener(std::function<void()> opener) { settingsOpener_ = std::move(opener); }
  Q_INVOKABLE void checkForUpdates();
  Q_INVOKABLE void restart();
  Q_INVOKABLE void quit();

  // The check command follows the model: the framework can check and a checker is there.
  void setUpdates(AppUpdateModel* update);
  void setCanCheckForUpdates(bool on);
  void setTrayAvailable(bool on);
  void setFirstScreenDrawn();
  void setVerificationPending(bool on);
  void setDrawerOpen(bool on);
  void setBlocked(bool on);
  void setMenu(QObject* menu) { menu_ = menu; }

 signals:
  void settingsEnabledChanged();
  void canCheckForUpdatesChanged();
  void trayAvailableChanged();
  void blockedChanged();
  void firstScreenDrawnChanged();

 private:
  AppShell& shell_;
  std::function<void()> settingsOpener_;
  QPointer<AppUpdateModel> update_;
  bool verificationPending_ = false;
  bool drawerOpen_ = false;
  bool blocked_ = false;
  bool canCheck_ = false;
  mutable std::optional<bool> trayAvailable_;
  bool firstScreenDrawn_ = false;
  QObject* menu_ = nullptr;
};

}  // namespace quor
