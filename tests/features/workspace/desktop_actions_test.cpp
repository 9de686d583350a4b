/*
 * Checks the small actions the desktop workspace hands to its views, and the initial shown for an
 * account. The settings opener and the restart action are closures built from callbacks, so their
 * tests count callback runs to see which branch was taken. Both look at their conditions when
 * called, not when built, which is why one closure can be called again after a captured flag has
 * changed.
 */
#include "QuorFeatures/workspace/desktop_actions.h"
#include "QuorFeatures/workspace/models/app_update_model.h"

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
  // Opening settings changes the route alone; the drawer chosen before is kept.
  EXPECT_EQ(nav.drawer(), DesktopDrawerKind::context);
}

TEST(DesktopActions, RestartLeavesAWaitingInstallToTakeOver) {
  ManualClock clock;
  AppUpdateModel update(
      "1.0 (1)", [] { return SessionState{}; }, []() -> QCoro::Task<void> { co_return; }, clock);
  int installs = 0, relaunches = 0, ends = 0;
  bool relaunchWorks = false;
  const auto restart = restartAction(
      &update,
      [&] {
        ++relaunches;
        return relaunchWorks;
      },
      [&] { ++ends; });
  restart();  // no update, and the relaunch fails: keeps running
  EXPECT_EQ(std::tie(relaunches, ends), std::make_tuple(1, 0));
  // The end callback follows only a relaunch that reports success: the failed one left the counts
  // at (1, 0), this one moves both, to (2, 1).
  relaunchWorks = true;
  restart();
  EXPECT_EQ(std::tie(relaunches, ends), std::make_tuple(2, 1));
  // With an update ready, restart runs its installer and leaves relaunch and end alone, so only
  // the first count moves.
  update.updateReady("1.1", [&] { ++installs; });
  restart();
  EXPECT_EQ(std::tie(installs, relaunches, ends), std::make_tuple(1, 2, 1));
}

TEST(DesktopActions, DefaultClickThroughIgnoresWrites) {
  DesktopActions actions;
  // An unwired click-through accepts a write and still reads false, so callers need no null check.
  actions.clickThrough.set(true);
  EXPECT_FALSE(actions.clickThrough.get());
}

}  // namespace
}  // namespace quor

#include "QuorFeatures/workspace/account_initial.h"

namespace quor {
namespace {

// Blank text counts as missing once trimmed. The result is one visible character in upper case,
// which may take several code units: "ß" becomes "SS", and an "e" keeps its combining accent.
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
