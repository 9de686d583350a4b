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

#include "QuorFeatures/workspace/account_initial.h"

namespace quor {
namespace {

TEST(AccountInitial, FirstCharacterOfTheTrimmedNameElseTheEmail) {
  using DesktopTitlebar::accountInitial;
  struct Case {
    std::optional<QString> name, email, expected;
  };
  const Case cases[] = {
      {"  anna", "bob@example.com", "A"},
      {"   ", "bob@example.com", "B"},
      {std::nullopt, "\n carl@example.com", "C"},
      {std::nullopt, std::nullopt, std::nullopt},
      {" ", "\t", std::nullopt},
      {QString::fromUtf8("ßen"), std::nullopt, "SS"},
      {QString::fromUtf8("e\u0301mile"), std::nullopt, QString::fromUtf8("E\u0301")},
      {QString::fromUtf8("\U0001F600 x"), std::nullopt, QString::fromUtf8("\U0001F600")},
  };
  for (const auto& c : cases) EXPECT_EQ(accountInitial(c.name, c.email), c.expected);
}

}  // namespace
}  // namespace quor
