#include "QuorFeatures/workspace/desktop_actions.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(PrivacyPane, AddressesNameTheSourcesPane) {
  EXPECT_EQ(PrivacyPane::url(AudioSourceKind::systemAudio),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_ScreenCapture");
  EXPECT_EQ(PrivacyPane::url(AudioSourceKind::microphone),
            "x-apple.systempreferences:com.apple.preference.security?Privacy_Microphone");
}

TEST(DesktopPlatform, TheMicrophoneIsAlwaysAuthorised) {
  EXPECT_EQ(DesktopPlatform::microphoneStatus(), MicrophonePermission::authorized);
  DesktopPlatform::openPrivacyPane(AudioSourceKind::microphone);  // logged, nothing else
}

TEST(DesktopActions, SettingsOpenerDoesNothingWhileAVerificationIsPending) {
  DesktopNavigation nav;
  nav.setDrawer(DesktopDrawerKind::context);
  bool pending = true;
  int windows = 0;
  auto open =
      settingsOpener([&] { return pending; }, [&] { ++windows; }, &nav, SettingsPage::account);
  open();
  EXPECT_EQ(windows, 0);
  EXPECT_TRUE(nav.route().isWorkspace());
  pending = false;
  open();
  EXPECT_EQ(windows, 1);
  EXPECT_EQ(nav.route(), DesktopRoute::settings(SettingsPage::account));
  EXPECT_EQ(nav.drawer(), DesktopDrawerKind::context);
}

TEST(DesktopActions, DefaultClickThroughIgnoresWrites) {
  DesktopActions actions;
  actions.clickThrough.set(true);
  EXPECT_FALSE(actions.clickThrough.get());
}

}  // namespace
}  // namespace quor
