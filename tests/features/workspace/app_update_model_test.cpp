/*
 * Drives the update model from the report of a ready update to the hand-off to its installer, with
 * a simulated session and a manual clock. A badge tap installs at once when no session is under
 * way; otherwise it opens a question, and confirming that stops the session and waits for its end
 * or for a time limit. The model learns of the end by polling the session state, so tests that
 * wait must alternate between draining events and advancing the clock.
 */
#include "QuorFeatures/workspace/models/app_update_model.h"

#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

struct Updates {
  ManualClock clock;
  SessionState state{SessionState::Idle{}};
  int stops = 0;
  int installs = 0;
  // The engine ends the session this long after a stop was handed to it; none: never.
  std::optional<Duration> endsAfter = 300ms;
  // Empty until a stop is requested. A stop at 0 ms with the default delay gives 300 ms.
  std::optional<Instant> endsAt;
  // Declared last because it is built with the clock and its callbacks use the members above; it
  // is also destroyed before them.
  AppUpdateModel model{"2.4 (120)", [this] { return currentState(); },
                       [this]() -> QCoro::Task<void> {
                         ++stops;
                         // The stop call finishes straight away with the session still Stopping,
                         // so its completion does not mean the session has ended.
                         state = {SessionState::Stopping{}};
                         if (endsAfter) endsAt = clock.now() + *endsAfter;
                         co_return;
                       },
                       clock};

  SessionState currentState() {
    // The move to Ended happens only when the state is read at or after endsAt; advancing the
    // clock alone leaves state unchanged.
    if (endsAt && clock.now() >= *endsAt) state = {SessionState::Ended{}};
    return state;
  }
  void ready(const QString& version = "2.5") {
    model.updateReady(version, [this] { ++installs; });
  }
  // Runs confirmInstall() to its end and tells whether it finished within 200 polls. Events are
  // drained before each advance so that the coroutine has reached its next sleep when the time
  // moves.
  bool confirm() {
    auto task = TaskHandle::start([this](CancellationToken) { return model.confirmInstall(); });
    for (int i = 0; i < 200 && !task.isFinished(); ++i) {
      testing::drainEvents();
      clock.advance(AppUpdateModel::kSessionEndPoll);
    }
    return task.isFinished();
  }
};

TEST(AppUpdateModel, NothingHappensBeforeAnUpdateIsReady) {
  Updates u;
  EXPECT_FALSE(u.model.isBadgeVisible());
  u.model.badgeTapped();
  EXPECT_FALSE(u.model.isConfirmingInstall());
  EXPECT_FALSE(u.model.installIfPending());
}

TEST(AppUpdateModel, ABadgeClickWithNoSessionInstallsOnce) {
  Updates u;
  QSignalSpy shown(&u.model, &AppUpdateModel::pendingVersionChanged);
  u.ready("2.5");
  u.ready("2.5");
  // Reporting the same version twice signals the views once.
  EXPECT_EQ(shown.count(), 1);
  EXPECT_EQ(u.model.pendingVersion(), "2.5");
  u.model.badgeTapped();
  u.model.badgeTapped();
  // True although no second install starts: the hand-off made by the first tap still counts.
  EXPECT_TRUE(u.model.installIfPending());  // the restart leaves it to the running hand-off
  EXPECT_EQ(u.installs, 1);
  u.ready("2.6");  // a new hand-off may run once more
  u.model.badgeTapped();
  EXPECT_EQ(u.installs, 2);
  EXPECT_EQ(u.model.pendingVersion(), "2.6");
}

TEST(AppUpdateModel, ASessionUnderWayAsksFirstStoppingIncluded) {
  for (SessionState running :
       {SessionState{SessionState::Live{}}, SessionState{SessionState::Paused{}},
        SessionState{SessionState::Stopping{}}}) {
    Updates u;
    u.state = running;
    u.ready();
    u.model.badgeTapped();
    EXPECT_TRUE(u.model.isConfirmingInstall()) << running.logName().toStdString();
    EXPECT_EQ(u.installs, 0);
    // Cancelling closes only the question; the update stays pending, so the next tap asks again.
    u.model.cancelInstall();
    u.model.badgeTapped();
    EXPECT_TRUE(u.model.isConfirmingInstall());
  }
}

TEST(AppUpdateModel, AConfirmedInstallWaitsForTheSessionToEnd) {
  Updates u;
  u.state = {SessionState::Live{}};
  u.ready();
  u.model.badgeTapped();
  // Stays -1 if the installer never runs, which the check for 0 below would catch.
  int installsWhileStopping = -1;
  // Reporting the same version again replaces the installer and leaves the open question in place.
  u.model.updateReady("2.5", [&] {
    ++u.installs;
    // Reads the field and not currentState(), which could itself turn Stopping into Ended and hide
    // an install that came too early.
    installsWhileStopping = u.state.is<SessionState::Stopping>() ? 1 : 0;
  });
  ASSERT_TRUE(u.confirm());
  EXPECT_EQ(u.stops, 1);
  EXPECT_EQ(u.installs, 1);
  EXPECT_EQ(installsWhileStopping, 0);
  EXPECT_FALSE(u.model.isConfirmingInstall());
}

TEST(AppUpdateModel, AConfirmedInstallGivesUpWaitingAtTheLimit) {
  Updates u;
  // Without a delay the session stays in Stopping for good, so only the limit can end the wait.
  u.endsAfter.reset();
  u.state = {SessionState::Live{}};
  u.ready();
  u.model.badgeTapped();
  auto task = TaskHandle::start([&](CancellationToken) { return u.model.confirmInstall(); });
  u.model.badgeTapped();  // while waiting: neither asks again nor installs
  EXPECT_FALSE(u.model.isConfirmingInstall());
  // One millisecond short of the limit nothing may install; the next poll step then crosses it.
  u.clock.advance(AppUpdateModel::kSessionEndLimit - 1ms);
  testing::drainEvents();
  EXPECT_EQ(u.installs, 0);
  u.clock.advance(AppUpdateModel::kSessionEndPoll);
  ASSERT_TRUE(testing::pumpUntil([&] { return task.isFinished(); }));
  EXPECT_EQ(u.installs, 1);
}

// The badge was never tapped, so no question is open and the confirm finishes without effect.
TEST(AppUpdateModel, ConfirmWithoutAQuestionDoesNotStopTheSession) {
  Updates u;
  u.state = {SessionState::Live{}};
  u.ready();
  ASSERT_TRUE(u.confirm());
  EXPECT_EQ(u.stops, 0);
  EXPECT_EQ(u.installs, 0);
}

TEST(AppUpdateModel, TheOpeningKeyAndItsRepeatsNeverConfirm) {
  Updates u;
  u.state = {SessionState::Live{}};
  u.ready();
  u.model.badgeTapped();
  u.model.noteOpeningKey(Qt::Key_Return);
  // Refused even as a fresh press, since the key that opened the question has not been released.
  // After the release a repeat is still refused and only a new press confirms.
  EXPECT_FALSE(u.model.acceptsConfirmKey(Qt::Key_Return, false));
  EXPECT_FALSE(u.model.acceptsConfirmKey(Qt::Key_Return, true));
  u.model.keyReleased(Qt::Key_Return);
  EXPECT_FALSE(u.model.acceptsConfirmKey(Qt::Key_Return, true));
  EXPECT_TRUE(u.model.acceptsConfirmKey(Qt::Key_Return, false));
}

TEST(AppUpdateModel, ManualChecksNeedAReportAndAChecker) {
  Updates u;
  int checks = 0;
  u.model.setCanCheckForUpdates(true);
  EXPECT_FALSE(u.model.canCheckForUpdates());
  // Does nothing, as no checker is attached yet. Of the three calls in this test only the second
  // meets both conditions, hence one check.
  u.model.checkForUpdates();
  u.model.attachChecker([&] { ++checks; });
  EXPECT_TRUE(u.model.canCheckForUpdates());
  u.model.checkForUpdates();
  u.model.setCanCheckForUpdates(false);
  u.model.checkForUpdates();
  EXPECT_EQ(checks, 1);
}

TEST(AppUpdateModel, TheDialogsConfirmStopsTheSessionAndInstallsOnceItHasEnded) {
  Updates u;
  u.state = {SessionState::Live{}};
  u.ready();
  u.model.badgeTapped();
  ASSERT_TRUE(u.model.isConfirmingInstall());
  // Returns no task to wait on: the question closes and the stop is requested within the call, and
  // the install follows as the clock moves.
  u.model.confirmInstallNow();
  EXPECT_FALSE(u.model.isConfirmingInstall());
  u.model.confirmInstallNow();  // closed: a second confirm does nothing
  EXPECT_EQ(u.stops, 1);
  EXPECT_EQ(u.installs, 0);  // still stopping
  // The bound makes a model that never installs fail the count below instead of looping forever.
  for (int i = 0; i < 20 && u.installs == 0; ++i) {
    testing::drainEvents();
    u.clock.advance(AppUpdateModel::kSessionEndPoll);
  }
  EXPECT_EQ(u.installs, 1);
  EXPECT_EQ(u.stops, 1);
}

}  // namespace
}  // namespace quor
