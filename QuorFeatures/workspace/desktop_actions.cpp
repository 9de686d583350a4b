/*
 * Answers requests for privacy panes and spoken-content settings with a log line only, reports the
 * microphone as authorized, and builds the closures that open settings or restart the application.
 * The closures hold their objects by QPointer and so may outlive them.
 */
#include "desktop_actions.h"

#include "QuorFeatures/workspace/models/app_update_model.h"
#include "core/log/log.h"

#include <QPointer>

namespace quor {

namespace {
QString paneName(AudioSourceKind source) {
  return source == AudioSourceKind::systemAudio ? QStringLiteral("Privacy_ScreenCapture")
                                                : QStringLiteral("Privacy_Microphone");
}
}  // namespace

QString PrivacyPane::url(AudioSourceKind source) {
  return QString::fromLatin1(kPrefix) + paneName(source);
}

void DesktopPlatform::openPrivacyPane(AudioSourceKind source) {
  log::info(Log::app(), "privacy_pane_unavailable pane=%1", pub(paneName(source)));
}

void DesktopPlatform::openSpokenContent() {
  log::info(Log::app(), "spoken_content_settings_unavailable");
}

MicrophonePermission DesktopPlatform::microphoneStatus() {
  return MicrophonePermission::authorized;
}

DesktopActions::Action settingsOpener(std::function<bool()> verificationPending,
                                      std::function<void()> openMainWindow,
                                      DesktopNavigation* navigation, SettingsPage page) {
  return [verificationPending = std::move(verificationPending),
          openMainWindow = std::move(openMainWindow), navigation = QPointer(navigation), page] {
    // A pending verification blocks the whole action: neither the window nor the page opens.
    if (verificationPending && verificationPending()) return;
    if (openMainWindow) openMainWindow();
    if (navigation) navigation->open(page);
  };
}

DesktopActions::Action restartAction(AppUpdateModel* update, std::function<bool()> relaunch,
                                     std::function<void()> terminate) {
  return [update = QPointer(update), relaunch = std::move(relaunch),
          terminate = std::move(terminate)] {
    // An update that takes over the restart ends the action here, without a relaunch.
    if (update && update->installIfPending()) return;
    // The application terminates only after relaunch reports success; a missing or failed relaunch
    // is logged and leaves it running.
    if (!relaunch || !relaunch()) {
      log::error(Log::app(), "relaunch_failed");
      return;
    }
    if (terminate) terminate();
  };
}

}  // namespace quor
