/*
 * Pins down how menuEntries turns a MenuBarInputs snapshot into an ordered, flat list of entries.
 * With a session set, the list has 11 entries and opens with a state line, the start, pause or
 * resume, and stop buttons, and two separators; without one, only five subtitle and window entries
 * remain. The tests fill the inputs from case tables and read the entries by position, so the
 * order is part of what they check.
 */
#include "QuorTranslate/menu_bar_content.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using Kind = MenuEntry::Kind;

// Wraps one alternative, such as Idle or Paused, so that the tables can list different states in
// one column.
SessionState state(auto value) { return SessionState{value}; }

// Returns a pointer into the caller's list, valid only while that list lives and is unchanged, or
// null when no button has the action.
const MenuEntry* find(const QList<MenuEntry>& entries, MenuAction action) {
  for (const MenuEntry& e : entries) {
    if (e.kind == Kind::button && e.action == action) return &e;
  }
  return nullptr;
}

// The index is not checked here, so callers assert the list's size first.
const MenuEntry& at(const QList<MenuEntry>& entries, int index) { return entries[index]; }

TEST(MenuBarContent, SessionEntriesFollowTheState) {
  struct Case {
    const char* name;
    SessionState session;
    bool canStart;
    bool verificationPending;
    // Expected to be canStart without verificationPending: idle with a pending verification gives
    // true and true, hence false.
    bool start;
    // Pause and resume share one position. Only a pause by the user turns it into resume; after an
    // interruption or a lost source it stays a disabled pause.
    const char* middle;
    bool middleEnabled;
    // False only for idle, ended and failed; connecting and stopping sessions can still be
    // stopped.
    bool stop;
  };
  const Case cases[] = {
      {"idle", state(SessionState::Idle{}), true, false, true, "menu.pause", false, false},
      {"idle, verification pending", state(SessionState::Idle{}), true, true, false, "menu.pause",
       false, false},
      {"live", state(SessionState::Live{}), false, false, false, "menu.pause", true, true},
      {"paused by the user", state(SessionState::Paused{PauseReason::user}), false, false, false,
       "menu.resume", true, true},
      {"paused by an interruption", state(SessionState::Paused{PauseReason::interruption}), false,
       false, false, "menu.pause", false, true},
      {"paused, source lost", state(SessionState::Paused{PauseReason::sourceLost}), false, false,
       false, "menu.pause", false, true},
      {"connecting", state(SessionState::Connecting{}), false, false, false, "menu.pause", false,
       true},
      {"reconnecting", state(SessionState::Reconnecting{2}), false, false, false, "menu.pause",
       false, true},
      {"stopping", state(SessionState::Stopping{}), false, false, false, "menu.pause", false, true},
      {"ended", state(SessionState::Ended{EndReason::idleTimeout}), true, false, true, "menu.pause",
       false, false},
      {"failed", state(SessionState::Failed{SessionFailure::network}), true, false, true,
       "menu.pause", false, false},
  };
  for (const Case& c : cases) {
    MenuBarInputs in;
    in.session = c.session;
    in.stateText = QStringLiteral("State");
    in.canStart = c.canStart;
    // Held true for every case, so that start depends on the two table columns alone; the next
    // test varies it.
    in.routeReady = true;
    in.verificationPending = c.verificationPending;
    const QList<MenuEntry> entries = menuEntries(in);
    // An assertion rather than an expectation: it leaves the test before a short list is indexed
    // past its end.
    ASSERT_EQ(entries.size(), 11) << c.name;
    EXPECT_EQ(at(entries, 0),
              (MenuEntry{Kind::status, QStringLiteral("State"), false, MenuAction::none}))
        << c.name;
    EXPECT_EQ(at(entries, 1).kind, Kind::separator) << c.name;
    EXPECT_EQ(at(entries, 2).title, QStringLiteral("menu.start")) << c.name;
    EXPECT_EQ(at(entries, 2).enabled, c.start) << c.name;
    EXPECT_EQ(at(entries, 3).title, QString::fromLatin1(c.middle)) << c.name;
    EXPECT_EQ(at(entries, 3).enabled, c.middleEnabled) << c.name;
    EXPECT_EQ(at(entries, 4).title, QStringLiteral("menu.stop")) << c.name;
    EXPECT_EQ(at(entries, 4).enabled, c.stop) << c.name;
    EXPECT_EQ(at(entries, 5).kind, Kind::separator) << c.name;
  }
}

TEST(MenuBarContent, StartWaitsForASignedInUnblockedRoute) {
  // The session alone would allow these starts; signed out, launching or blocked they could only
  // fail, so the entry is disabled.
  const SessionState states[] = {state(SessionState::Idle{}),
                                 state(SessionState::Ended{EndReason::signedOut}),
                                 state(SessionState::Failed{SessionFailure::notSignedIn})};
  for (const SessionState& s : states) {
    MenuBarInputs in;
    in.session = s;
    in.canStart = true;
    in.routeReady = false;
    const QList<MenuEntry> entries = menuEntries(in);
    ASSERT_EQ(entries.size(), 11);
    EXPECT_EQ(at(entries, 2).action, MenuAction::start);
    EXPECT_FALSE(at(entries, 2).enabled);
    EXPECT_FALSE(at(entries, 4).enabled);
    // Only this input changes, which shows that the route alone had disabled start. The temporary
    // list in the next line lives until its entry has been read.
    in.routeReady = true;
    EXPECT_TRUE(at(menuEntries(in), 2).enabled);
  }
}

TEST(MenuBarContent, SubtitleEntriesFollowThePanel) {
  struct Case {
    const char* name;
    // Inputs: whether there is a panel to act on, whether it shows, and whether it lets clicks
    // through. No panel and a hidden panel expect the same entries.
    bool panelIsTarget, visible, clickThrough;
    const char* subtitles;
    MenuAction action;
    bool clickThroughOff;
  };
  const Case cases[] = {
      {"no panel", false, false, false, "menu.subtitles.show", MenuAction::showSubtitles, false},
      {"hidden", true, false, false, "menu.subtitles.show", MenuAction::showSubtitles, false},
      {"visible", true, true, false, "subtitle.hide", MenuAction::hideSubtitles, false},
      {"click-through on", true, true, true, "subtitle.hide", MenuAction::hideSubtitles, true},
  };
  for (const Case& c : cases) {
    MenuBarInputs in;
    in.panelIsTarget = c.panelIsTarget;
    in.panelVisible = c.visible;
    in.clickThrough = c.clickThrough;
    const QList<MenuEntry> entries = menuEntries(in);
    // Without the live-session feature there is no state line and no session entry.
    ASSERT_EQ(entries.size(), 5) << c.name;
    // Searched by action, not position, so a start button anywhere in the list would be caught.
    EXPECT_EQ(find(entries, MenuAction::start), nullptr) << c.name;
    EXPECT_EQ(at(entries, 0).title, QString::fromLatin1(c.subtitles)) << c.name;
    EXPECT_EQ(at(entries, 0).action, c.action) << c.name;
    EXPECT_TRUE(at(entries, 0).enabled) << c.name;
    // The title is the same in every case and only the enabled flag follows click-through: the
    // entry can turn it off but never offers to turn it on.
    EXPECT_EQ(at(entries, 1).title, QStringLiteral("menu.clickThrough.off")) << c.name;
    EXPECT_EQ(at(entries, 1).enabled, c.clickThroughOff) << c.name;
    EXPECT_EQ(at(entries, 2).kind, Kind::separator) << c.name;
    // Compares the whole entry, so a change of kind, title, enabled flag or action shows up here.
    EXPECT_EQ(at(entries, 3), (MenuEntry{Kind::button, QStringLiteral("menu.openWindow"), true,
                                         MenuAction::openWindow}))
        << c.name;
    EXPECT_EQ(at(entries, 4),
              (MenuEntry{Kind::button, QStringLiteral("menu.quit"), true, MenuAction::quit}))
        << c.name;
  }
}

}  // namespace
}  // namespace quor
