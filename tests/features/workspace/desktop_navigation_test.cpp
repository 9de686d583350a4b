/*
 * Pins how the navigation model moves between the workspace and the settings pages, and which
 * changes it announces. Route and drawer are stored separately: open changes the route alone,
 * while backToSession and reset return to the workspace and also replace or clear the drawer.
 * Leaving settings through backToSession runs a hook; reset never does.
 */
#include "QuorFeatures/workspace/models/desktop_navigation.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quor {
namespace {

// Counts only from its construction on, so where a test creates it decides which changes are seen.
struct Spies {
  explicit Spies(DesktopNavigation& nav)
      : route(&nav, &DesktopNavigation::routeChanged),
        drawer(&nav, &DesktopNavigation::drawerChanged),
        hook(&nav, &DesktopNavigation::onLeaveSettingsChanged) {}
  QSignalSpy route;
  QSignalSpy drawer;
  QSignalSpy hook;
};

TEST(DesktopNavigation, SettingsPageRawValuesMatchExactly) {
  EXPECT_EQ(settingsPageFrom(u"subtitles"), SettingsPage::subtitles);
  EXPECT_EQ(settingsPageFrom(u"Audio"), std::nullopt);
  EXPECT_EQ(settingsPageFrom(u""), std::nullopt);
  // The round trip keeps both conversions in step: a listed page whose raw value can't be read
  // back fails here.
  for (auto page : kSettingsPages) EXPECT_EQ(settingsPageFrom(rawValue(page)), page);
}

TEST(DesktopNavigation, OpenNotifiesOnlyOnARealChangeAndKeepsTheDrawer) {
  DesktopNavigation nav;
  Spies spies(nav);
  nav.setDrawer(DesktopDrawerKind::display);
  nav.open(SettingsPage::audio);
  nav.open(SettingsPage::audio);
  EXPECT_EQ(spies.route.count(), 1);
  EXPECT_EQ(nav.drawer(), DesktopDrawerKind::display);
  nav.backToSession();
  EXPECT_EQ(nav.route(), DesktopRoute::workspace());
  EXPECT_EQ(nav.drawer(), std::nullopt);
  // One note for setting the drawer and one for backToSession, which clears it when given none.
  EXPECT_EQ(spies.drawer.count(), 2);
}

TEST(DesktopNavigation, ResetInTheInitialStateNotifiesNobodyAndNeverRunsTheHook) {
  DesktopNavigation nav;
  int hookRuns = 0;
  nav.setOnLeaveSettings([&] { ++hookRuns; });
  Spies spies(nav);
  nav.reset();
  EXPECT_EQ(spies.route.count() + spies.drawer.count(), 0);
  nav.open(SettingsPage::account);
  nav.setDrawer(DesktopDrawerKind::context);
  nav.reset();
  EXPECT_EQ(nav.route(), DesktopRoute::workspace());
  EXPECT_EQ(nav.drawer(), std::nullopt);
  EXPECT_EQ(hookRuns, 0);
}

TEST(DesktopNavigation, BackToSessionRunsTheHookOnlyWhenLeavingSettingsAfterBothStores) {
  struct Case {
    std::optional<SettingsPage> from;
    std::optional<DesktopDrawerKind> drawer;
    int hookRuns;
    int routeNotes;
    int drawerNotes;
  };
  const Case cases[] = {
      {std::nullopt, DesktopDrawerKind::context, 0, 0, 1},
      {std::nullopt, std::nullopt, 0, 0, 0},
      {SettingsPage::assistant, DesktopDrawerKind::context, 1, 1, 1},
      {SettingsPage::general, std::nullopt, 1, 1, 0},
  };
  for (const auto& c : cases) {
    DesktopNavigation nav;
    if (c.from) nav.open(*c.from);
    int hookRuns = 0;
    // The checks run inside the hook to prove the order: route and drawer already hold their new
    // values when it is called.
    nav.setOnLeaveSettings([&] {
      ++hookRuns;
      EXPECT_TRUE(nav.route().isWorkspace());
      EXPECT_EQ(nav.drawer(), c.drawer);
    });
    // Created after open, so entering settings is not counted as a route note.
    Spies spies(nav);
    nav.backToSession(c.drawer);
    EXPECT_EQ(hookRuns, c.hookRuns);
    EXPECT_EQ(spies.route.count(), c.routeNotes);
    EXPECT_EQ(spies.drawer.count(), c.drawerNotes);
  }
}

// Two callables can't be compared for equality, so the setter has no "unchanged" case as route and
// drawer do.
TEST(DesktopNavigation, EveryHookWriteNotifies) {
  DesktopNavigation nav;
  Spies spies(nav);
  nav.setOnLeaveSettings([] {});
  nav.setOnLeaveSettings([] {});
  EXPECT_EQ(spies.hook.count(), 2);
}

}  // namespace
}  // namespace quor
