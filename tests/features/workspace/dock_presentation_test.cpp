/*
 * Pins what the dock shows for a session: status, reason, hint, tone, buttons and whether the
 * controls are locked. DockPresentation::make works all of it out from the state, whether there is
 * a transcript and whether a session can start. A table gives complete expected values, further
 * tests check which states look alike and which lock the controls, and the last covers the icon
 * and title of each action.
 */
#include "QuorFeatures/workspace/dock_presentation.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using A = DockAction;

// Primary comes before enabled; the compiler would not notice the two being swapped.
DockButton b(A action, bool primary, bool enabled) { return {action, primary, enabled}; }

// One call of make and its whole result, compared by value, so a change to any part of the
// presentation shows up here.
struct Row {
  const char* name;
  SessionState state;
  bool hasTranscript;
  bool canStart;
  DockPresentation expected;
};

// Reason and hint are both optional strings, so their order matters: ended rows fill the first, a
// blocked idle row the second.
DockPresentation p(const char* status, std::optional<QString> reason, std::optional<QString> hint,
                   DockTone tone, std::vector<DockButton> buttons, bool locked) {
  return {QString::fromLatin1(status),
          std::move(reason),
          std::move(hint),
          tone,
          std::move(buttons),
          locked};
}

// Buttons compare in order, so their sequence is part of the contract. A transcript turns the
// start button of an ended session into newSession, and adds newSession beside retry after a
// network or permission failure, but not after the e-mail one. The pause reason picks the way on:
// resume for the user's own pause, reselectSource for a lost source, and only stop for an
// interruption.
TEST(DockPresentation, FollowsTheSessionStateTable) {
  // Share leads the row wherever it appears and is enabled only while live or paused; an ended
  // session with a transcript still has it disabled. Connecting and stopping leave it out.
  const auto share = [](bool on) { return b(A::share, false, on); };
  const auto none = std::nullopt;
  // The canStart flag enables start, retry and newSession. It does not touch openSettings, which
  // stays enabled in the blocked permission row because it leads out of the failure. Retry is
  // primary after a network failure and secondary where openSettings or verifyEmail is the first
  // thing to do. A blocked idle dock explains itself with a hint, a blocked ended one does not.
  const Row rows[] = {
      {"idle",
       {SessionState::Idle{}},
       false,
       true,
       p("desktop.dock.ready", none, none, DockTone::normal,
         {share(false), b(A::start, true, true)}, false)},
      {"idle blocked",
       {SessionState::Idle{}},
       false,
       false,
       p("desktop.dock.ready", none, "desktop.dock.hint.blocked", DockTone::normal,
         {share(false), b(A::start, true, false)}, false)},
      {"connecting",
       {SessionState::Connecting{}},
       true,
       false,
       p("desktop.dock.connecting", none, none, DockTone::transitional, {b(A::stop, false, true)},
         true)},
      {"live",
       {SessionState::Live{}},
       true,
       false,
       p("desktop.dock.live", none, none, DockTone::live,
         {share(true), b(A::pause, false, true), b(A::stop, false, true)}, true)},
      {"paused user",
       {SessionState::Paused{PauseReason::user}},
       true,
       false,
       p("desktop.dock.paused", none, none, DockTone::normal,
         {share(true), b(A::resume, false, true), b(A::stop, false, true)}, true)},
      {"paused interruption",
       {SessionState::Paused{PauseReason::interruption}},
       true,
       false,
       p("desktop.dock.interrupted", none, none, DockTone::normal,
         {share(true), b(A::stop, false, true)}, true)},
      {"paused source lost",
       {SessionState::Paused{PauseReason::sourceLost}},
       true,
       false,
       p("desktop.dock.sourceLost", none, "desktop.dock.hint.sourceLost", DockTone::normal,
         {share(true), b(A::reselectSource, false, true), b(A::stop, false, true)}, true)},
      {"stopping",
       {SessionState::Stopping{}},
       true,
       false,
       p("desktop.dock.stopping", none, none, DockTone::transitional, {b(A::stop, false, false)},
         true)},
      {"ended, no transcript, blocked",
       {SessionState::Ended{EndReason::user}},
       false,
       false,
       p("desktop.dock.ended", "desktop.dock.ended.user", none, DockTone::normal,
         {share(false), b(A::start, true, false)}, false)},
      {"ended with transcript",
       {SessionState::Ended{EndReason::idleTimeout}},
       true,
       true,
       p("desktop.dock.ended", "desktop.dock.ended.idle", none, DockTone::normal,
         {share(false), b(A::newSession, true, true)}, false)},
      // New session cannot act while a deletion is pending, so it is shown disabled.
      {"ended with transcript, deletion pending",
       {SessionState::Ended{EndReason::signedOut}},
       true,
       false,
       p("desktop.dock.ended", "desktop.dock.ended.signedOut", none, DockTone::normal,
         {share(false), b(A::newSession, true, false)}, false)},
      {"failed network with transcript",
       {SessionState::Failed{SessionFailure::network}},
       true,
       true,
       p("desktop.failure.network", none, none, DockTone::danger,
         {share(false), b(A::retry, true, true), b(A::newSession, true, true)}, false)},
      {"failed network, blocked",
       {SessionState::Failed{SessionFailure::network}},
       false,
       false,
       p("desktop.failure.network", none, none, DockTone::danger,
         {share(false), b(A::retry, true, false)}, false)},
      // After a permission or verification failure the user can start again once it is fixed.
      {"failed permission",
       {SessionState::Failed{SessionFailure::permission}},
       true,
       true,
       p("desktop.failure.permission", none, none, DockTone::danger,
         {share(false), b(A::openSettings, true, true), b(A::retry, false, true),
          b(A::newSession, true, true)},
         false)},
      {"failed permission, blocked",
       {SessionState::Failed{SessionFailure::permission}},
       false,
       false,
       p("desktop.failure.permission", none, none, DockTone::danger,
         {share(false), b(A::openSettings, true, true), b(A::retry, false, false)}, false)},
      {"failed e-mail",
       {SessionState::Failed{SessionFailure::emailNotVerified}},
       true,
       true,
       p("session.failure.emailNotVerified", none, none, DockTone::danger,
         {share(false), b(A::verifyEmail, true, true), b(A::retry, false, true)}, false)},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(DockPresentation::make(row.state, row.hasTranscript, row.canStart), row.expected)
        << row.name;
  }
}

TEST(DockPresentation, EquivalentStatesPresentAlike) {
  const auto make = [](SessionState s) { return DockPresentation::make(s, true, false); };
  // The attempt number must not show, so the dock stays the same from one retry to the next.
  EXPECT_EQ(make({SessionState::Reconnecting{1}}), make({SessionState::Reconnecting{7}}));
  EXPECT_EQ(make({SessionState::Reconnecting{1}}), make({SessionState::Rotating{}}));
  EXPECT_EQ(make({SessionState::Preparing{}}), make({SessionState::Connecting{}}));
  // Compares the status text alone: these two failures share one message, and nothing is said
  // about their buttons.
  EXPECT_EQ(make({SessionState::Failed{SessionFailure::badRequest}}).statusKey,
            make({SessionState::Failed{SessionFailure::serviceUnavailable}}).statusKey);
}

// Lists running and resting states side by side: from preparing to stopping, pauses included, the
// controls are locked, while idle, ended and failed leave them free for the next start.
TEST(DockPresentation, LocksControlsExactlyWhileASessionIsUnderWay) {
  const std::vector<std::pair<SessionState, bool>> cases{
      {{SessionState::Idle{}}, false},      {{SessionState::Preparing{}}, true},
      {{SessionState::Connecting{}}, true}, {{SessionState::Live{}}, true},
      {{SessionState::Paused{}}, true},     {{SessionState::Reconnecting{}}, true},
      {{SessionState::Rotating{}}, true},   {{SessionState::Stopping{}}, true},
      {{SessionState::Ended{}}, false},     {{SessionState::Failed{}}, false}};
  for (const auto& [state, locked] : cases) {
    // Both flags are true, which gives start, retry and newSession every chance to appear where
    // they should not.
    const auto presentation = DockPresentation::make(state, true, true);
    EXPECT_EQ(presentation.controlsLocked, locked) << state.logName().toStdString();
    if (locked) {
      // A primary button offers a way to begin or recover, so none may show while a session is
      // under way.
      for (const auto& button : presentation.buttons) EXPECT_FALSE(button.isPrimary);
    }
  }
}

// Being icon-only does not mean having no title: pause, resume and stop keep a title key, and
// share alone has none. Each action needs an image, or share would have nothing to show.
TEST(DockActions, OnlyPlaybackAndShareAreIconOnly) {
  for (auto a : {A::start, A::pause, A::resume, A::stop, A::reselectSource, A::retry,
                 A::openSettings, A::newSession, A::share, A::verifyEmail}) {
    const bool icon = a == A::pause || a == A::resume || a == A::stop || a == A::share;
    EXPECT_EQ(DockActions::isIconOnly(a), icon);
    EXPECT_EQ(DockActions::titleKey(a).isEmpty(), a == A::share);
    EXPECT_FALSE(DockActions::systemImage(a).isEmpty());
  }
}

}  // namespace
}  // namespace quor
