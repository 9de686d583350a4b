/*
 * Keeps the states that enable the commands and passes the commands on to the shell or the update
 * model. A state setter stores first and signals afterwards, so a slot that reads the property
 * back sees the new value.
 */
#include "QuorTranslate/wiring/app_commands.h"

#include "QuorFeatures/workspace/models/app_update_model.h"

#include <QSystemTrayIcon>

namespace quor {

void AppCommands::openSettings() {
  if (!settingsEnabled()) return;
  if (settingsOpener_) {
    settingsOpener_();
  } else {
    shell_.openMainWindow();
  }
}

void AppCommands::checkForUpdates() {
  // The QPointer is null before setUpdates and again once the model is destroyed, even if
  // canCheck_ is still true.
  if (canCheck_ && update_) update_->checkForUpdates();
}

void AppCommands::restart() { shell_.restart(); }

void AppCommands::quit() { shell_.quit(); }

void AppCommands::setUpdates(AppUpdateModel* update) {
  update_ = update;
  connect(update, &AppUpdateModel::canCheckForUpdatesChanged, this,
          [this] { setCanCheckForUpdates(update_ && update_->canCheckForUpdates()); });
}

void AppCommands::setCanCheckForUpdates(bool on) {
  if (on == canCheck_) return;
  canCheck_ = on;
  emit canCheckForUpdatesChanged();
}

bool AppCommands::trayAvailable() const {
  if (!trayAvailable_) trayAvailable_ = QSystemTrayIcon::isSystemTrayAvailable();
  return *trayAvailable_;
}

void AppCommands::setTrayAvailable(bool on) {
  // An empty optional equals neither value, so a first call signals even for false.
  if (trayAvailable_ == on) return;
  trayAvailable_ = on;
  emit trayAvailableChanged();
}

void AppCommands::setFirstScreenDrawn() {
  if (firstScreenDrawn_) return;
  firstScreenDrawn_ = true;
  emit firstScreenDrawnChanged();
}

void AppCommands::setVerificationPending(bool on) {
  if (on == verificationPending_) return;
  verificationPending_ = on;
  // Signals a changed input, not a changed result: with the drawer open, settingsEnabled stays
  // false either way.
  emit settingsEnabledChanged();
}

void AppCommands::setDrawerOpen(bool on) {
  if (on == drawerOpen_) return;
  drawerOpen_ = on;
  emit settingsEnabledChanged();
}

void AppCommands::setBlocked(bool on) {
  if (on == blocked_) return;
  blocked_ = on;
  emit blockedChanged();
  emit settingsEnabledChanged();
}

}  // namespace quor
