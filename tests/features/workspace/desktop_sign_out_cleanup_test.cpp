/*
 * Drives the clean-up after a sign-out with a manual clock and a list of recorded step names. Some
 * tests call run directly, for the order of the steps and the time limit on the session's own
 * sign-out; others change the user and let the watch decide whether a clean-up is due. The work
 * runs in coroutines, so a test has to advance the clock and also drain the event loop before it
 * can go on.
 */
#include "QuorFeatures/workspace/models/desktop_sign_out_cleanup.h"

#include "core/async/sleep.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;

// A sign-in model and the models the clean-up touches, recording each step.
struct World {
  ManualClock clock;
  std::vector<std::string> steps;
  bool user = true;
  bool provider = false;  // the identity provider still reports a current user
  // Time the session's sign-out takes on the manual clock; raised above the limit to play a stuck
  // one.
  Duration sessionSignOut = 100ms;

  // The callbacks capture this, so the World must outlive the clean-up and stay where it is. Tests
  // declare it first, and it is therefore destroyed last.
  DesktopSignOutCleanup::Dependencies deps() {
    return {
        .forgetAccountData = [this] { steps.push_back("topic"); },
        .clearVerification = [this] { steps.push_back("verification"); },
        .handleSignedOut = [this]() -> QCoro::Task<void> {
          steps.push_back("session begins");
          auto wait = sleep(clock, sessionSignOut);
          // The last step is recorded only after this wait, so a sign-out given up earlier leaves
          // just "session begins".
          co_await std::move(wait);
          steps.push_back("session ends");
        },
        .assistantSignedOut = [this] { steps.push_back("assistant"); },
        .isSignedIn = [this] { return user; },
        .hasProfile = [this] { return user || provider; },
    };
  }

  std::unique_ptr<DesktopSignOutCleanup> make() {
    auto cleanup = std::make_unique<DesktopSignOutCleanup>(deps(), clock);
    cleanup->turnMicrophoneOff = [this] { steps.push_back("microphone"); };
    return cleanup;
  }

  // Changes the user as the sign-in model would and lets the watch run.
  void setUser(bool present, DesktopSignOutCleanup& cleanup) {
    // noteUserChanged carries no value and the watch asks isSignedIn itself, so the flag must
    // change first.
    user = present;
    cleanup.noteUserChanged();
    testing::drainEvents();
  }
};

// Draining lets the coroutines reach their next sleep, and advancing ends it, so the two
// alternate. After 100 rounds, 5 s of clock time at 50 ms a step, it gives up, and a stuck task
// fails the test instead of hanging it.
bool finish(TaskHandle& task, ManualClock& clock, Duration step) {
  for (int i = 0; i < 100 && !task.isFinished(); ++i) {
    testing::drainEvents();
    clock.advance(step);
  }
  testing::drainEvents();
  return task.isFinished();
}

const std::vector<std::string> kAllSteps{"topic",          "verification", "microphone",
                                         "session begins", "session ends", "assistant"};

TEST(DesktopSignOutCleanup, RunPerformsTheStepsInOrderAfterTheSessionSignedOut) {
  World world;
  auto cleanup = world.make();
  auto task = TaskHandle::start([&](CancellationToken) { return cleanup->run(); });
  // The run starts at once, without an event loop turn: three plain steps, then "session begins",
  // where it waits on the clock.
  EXPECT_EQ(world.steps.size(), 4u);  // up to the awaited session
  ASSERT_TRUE(finish(task, world.clock, 50ms));
  EXPECT_EQ(world.steps, kAllSteps);
}

TEST(DesktopSignOutCleanup, AStuckSessionSignOutIsAbandonedAtTheTimeLimit) {
  World world;
  world.sessionSignOut = 1h;
  auto cleanup = world.make();
  auto task = TaskHandle::start([&](CancellationToken) { return cleanup->run(); });
  // One millisecond short of the limit the task must still be waiting; the next one releases it.
  world.clock.advance(DesktopSignOutCleanup::kSessionSignOutLimit - 1ms);
  testing::drainEvents();
  EXPECT_FALSE(task.isFinished());
  world.clock.advance(1ms);
  ASSERT_TRUE(testing::pumpUntil([&] { return task.isFinished(); }));
  // "session ends" is missing, yet the assistant is still told: a stuck session must not hold up
  // what follows.
  EXPECT_EQ(world.steps, (std::vector<std::string>{"topic", "verification", "microphone",
                                                   "session begins", "assistant"}));
}

TEST(DesktopSignOutCleanup, TheWatchCleansUpOnlyWhenASignedInUserIsGoneEverywhere) {
  struct Case {
    const char* name;
    bool userBefore;
    bool userAfter;
    bool provider;
    bool cleans;
  };
  const Case cases[] = {
      {"dropped by the service", true, false, false, true},
      {"provider still has a user", true, false, true, false},
      {"sign-in", false, true, false, false},
      {"one account to another", true, true, false, false},
      {"nobody before, nobody after", false, false, false, false},
  };
  for (const auto& c : cases) {
    World world;
    // Set before make, since the clean-up takes its starting state at construction. The first and
    // last cases both end with no user and differ only in this.
    world.user = c.userBefore;
    world.provider = c.provider;
    auto cleanup = world.make();
    world.setUser(c.userAfter, *cleanup);
    auto idle = TaskHandle::start([&](CancellationToken) { return cleanup->watchIdle(); });
    ASSERT_TRUE(finish(idle, world.clock, 50ms)) << c.name;
    EXPECT_EQ(world.steps, c.cleans ? kAllSteps : std::vector<std::string>{}) << c.name;
  }
}

// The sign-in cleans nothing but must be remembered, or the sign-out after it would look like
// "nobody before, nobody after".
TEST(DesktopSignOutCleanup, TheWatchReArmsSoASignInThenASignOutStillCleansUp) {
  World world;
  world.user = false;
  auto cleanup = world.make();
  world.setUser(true, *cleanup);
  EXPECT_TRUE(world.steps.empty());
  world.setUser(false, *cleanup);
  auto idle = TaskHandle::start([&](CancellationToken) { return cleanup->watchIdle(); });
  ASSERT_TRUE(finish(idle, world.clock, 50ms));
  EXPECT_EQ(world.steps, kAllSteps);
}

TEST(DesktopSignOutCleanup, AReleasedCleanupEndsItsPendingWatchWithoutEffect) {
  World world;
  auto cleanup = world.make();
  // Changed directly because setUser would drain the events; here the clean-up has to be gone
  // before its watch gets to run.
  world.user = false;
  cleanup->noteUserChanged();
  cleanup.reset();
  testing::drainEvents();
  EXPECT_TRUE(world.steps.empty());
}

}  // namespace
}  // namespace quor
