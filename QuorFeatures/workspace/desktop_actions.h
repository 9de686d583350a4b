#pragma once

// The application-level actions the desktop views call, as one record of closures that the
// root scene fills in; the views never learn how an action is carried out.

#include "QuorFeatures/settings/permission_states.h"
#include "QuorFeatures/workspace/models/desktop_navigation.h"
#include "core/config/changelog.h"
#include "core/defaults/user_defaults.h"
#include "core/session/audio_source.h"

#include <QString>

#include <functional>

namespace quor {

class AppUpdateModel;

struct ClickThrough {
  std::function<bool()> get = [] { return false; };
  std::function<void(bool)> set = [](bool) {};
};

struct DesktopActions {
  using Action = std::function<void()>;

  Action openSettings = [] {};
  Action openAccountSettings = [] {};
  std::function<void(AudioSourceKind)> openPrivacyPane = [](AudioSourceKind) {};
  Action openSpokenContent = [] {};
  std::function<MicrophonePermission()> microphoneStatus = [] {
    return MicrophonePermission::authorized;
  };
  ClickThrough clickThrough{};
  Action restartApp = [] {};
  Action newSession = [] {};
  Action verifyEmail = [] {};
  UserDefaults* interfaceLanguageDefaults = nullptr;
  QString interfaceLanguageDomain{};
  Action openWebsite = [] {};
  std::function<ChangelogState()> changelog = [] { return ChangelogState::unavailable(); };
};

// The settings window's privacy-pane addresses. The Linux desktop has no such panes; the
// addresses stay for the views that name them, and opening one is a logged no-op.
namespace PrivacyPane {
inline constexpr auto kPrefix = "x-apple.systempreferences:com.apple.preference.security?";
QString url(AudioSourceKind source);
}  // namespace PrivacyPane

namespace DesktopPlatform {
inline constexpr auto kSpokenContentAddress =
    "x-apple.systempreferences:com.apple.preference.universalaccess?SpokenContent";
// No system pane governs capture here: logged and otherwise nothing.
void openPrivacyPane(AudioSourceKind source);
void openSpokenContent();
// The desktop grants every application the microphone.
MicrophonePermission microphoneStatus();
}  // namespace DesktopPlatform

// `openSettings` / `openAccountSettings` as the root scene wires them: nothing while an e-mail
// verification is pending; otherwise the main window, then the page.
DesktopActions::Action settingsOpener(std::function<bool()> verificationPending,
                                      std::function<void()> openMainWindow,
                                      DesktopNavigation* navigation, SettingsPage page);

// `restartApp` as the root scene wires it: a waiting update install takes over; otherwise a new
// instance starts (`relaunch` answers whether it did) and then this one ends.
DesktopActions::Action restartAction(AppUpdateModel* update, std::function<bool()> relaunch,
                                     std::function<void()> terminate);

}  // namespace quor
