/*
 * Drives stopSessionThenRestart on a manual clock and checks when and how often it restarts.
 * Restart supplies the routine with a session handle, whose stop call notes the time the scripted
 * states count from, and with a restart callback that notes the time since the start. run() starts
 * the task, then alternates draining events with 1 ms clock steps until the task finishes. A test
 * sets state and afterStop before run() and reads stops and restartsAt after it.
 */
#include "QuorFeatures/workspace/settings/stop_session_then_restart.h"

#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// A session whose state follows a script of (time after the stop returned, state) steps.
struct Restart {
  ManualClock clock;
  SessionState state{SessionState::Idle{}};
  std::vector<std::pair<Duration, SessionState>> afterStop;
  std::optional<Instant> stoppedAt;
  int stops = 0;
  std::vector<Duration> restartsAt;  // time since the start
  Instant start = clock.now();

  SessionState current() {
    if (stoppedAt) {
      // Due steps are applied in list order and the last one wins, so afterStop must be in
      // ascending time. With Stopping at 10 ms and Ended at 1 s, 500 ms gives Stopping and 1 s
      // gives Ended.
      for (const auto& [after, next] : afterStop)
        if (clock.now() >= *stoppedAt + after) state = next;
    }
    return state;
  }

  SessionHandle handle() {
    return {[this] { return current(); },
            [this]() -> QCoro::Task<void> {
              ++stops;
              stoppedAt = clock.now();
              co_return;
            }};
  }

  // Runs the routine on the manual clock in 1 ms steps for at most `limit`; cancels it at
  // `cancelAt` when given.
  void run(Duration limit = 6s, std::optional<Duration> cancelAt = std::nullopt) {
    auto task = TaskHandle::start([this](CancellationToken token) {
      return stopSessionThenRestart(
          handle(), clock, RestartRules::kStopTimeout,
          [this] { restartsAt.push_back(clock.now() - start); }, std::move(token));
    });
    for (Duration t = 0ms; t < limit && !task.isFinished(); t += 1ms) {
      testing::drainEvents();
      if (cancelAt && t >= *cancelAt) task.cancel();
      clock.advance(1ms);
    }
    // The loop leaves off after a clock step, so work that became due at that last instant needs
    // one more drain before the check.
    testing::drainEvents();
    EXPECT_TRUE(task.isFinished());
  }
};

SessionState live() { return {SessionState::Live{}}; }
SessionState stopping() { return {SessionState::Stopping{}}; }
SessionState ended() { return {SessionState::Ended{}}; }

TEST(StopSessionThenRestart, AnInactiveSessionRestartsAtOnceWithoutAStop) {
  for (SessionState inactive :
       {SessionState{}, ended(), SessionState{SessionState::Failed{}}, stopping()}) {
    Restart r;
    r.state = inactive;
    r.run();
    EXPECT_EQ(r.stops, 0) << inactive.logName().toStdString();
    ASSERT_EQ(r.restartsAt.size(), 1u) << inactive.logName().toStdString();
    EXPECT_EQ(r.restartsAt.front(), 0ms);
  }
}

TEST(StopSessionThenRestart, AnActiveSessionIsStoppedAndWaitedFor) {
  struct Case {
    const char* name;
    SessionState running;
    std::vector<std::pair<Duration, SessionState>> afterStop;
    Duration earliest;
    Duration latest;
  };
  // The scripted stop returns at time 0, so times after the stop equal times since the start. The
  // 20 ms between earliest and latest allows for a change being noticed late. Where the script
  // never ends the session, the restart still comes, at about 5 s.
  const std::vector<Case> cases{
      {"ends after 300 ms", live(), {{300ms, ended()}}, 300ms, 320ms},
      {"paused, then ends", {SessionState::Paused{}}, {{300ms, ended()}}, 300ms, 320ms},
      {"reconnecting, then fails",
       {SessionState::Reconnecting{}},
       {{120ms, {SessionState::Failed{}}}},
       120ms,
       140ms},
      // The service's last words are committed while stopping: the restart waits that out too.
      {"stopping for 1 s before it ends", live(), {{10ms, stopping()}, {1s, ended()}}, 1s, 1020ms},
      {"never ends", live(), {}, 5s, 5020ms},
      {"stays stopping", live(), {{10ms, stopping()}}, 5s, 5020ms},
  };
  for (const Case& c : cases) {
    Restart r;
    r.state = c.running;
    r.afterStop = c.afterStop;
    r.run();
    EXPECT_EQ(r.stops, 1) << c.name;
    ASSERT_EQ(r.restartsAt.size(), 1u) << c.name;
    EXPECT_GE(r.restartsAt.front(), c.earliest) << c.name;
    EXPECT_LE(r.restartsAt.front(), c.latest) << c.name;
  }
}

TEST(StopSessionThenRestart, ACancelledWaitStillRestartsOnce) {
  Restart r;
  r.state = live();
  // Nothing ends the session here, so a restart before 300 ms can only come from the cancel at 200
  // ms.
  r.run(6s, 200ms);
  EXPECT_EQ(r.stops, 1);
  ASSERT_EQ(r.restartsAt.size(), 1u);
  EXPECT_LT(r.restartsAt.front(), 300ms);
}

TEST(StopSessionThenRestart, ThePromptCountsStoppingAsNotRunning) {
  EXPECT_TRUE(RestartRules::isActive(live()));
  EXPECT_TRUE(RestartRules::isActive({SessionState::Rotating{}}));
  EXPECT_TRUE(RestartRules::isActive({SessionState::Preparing{}}));
  EXPECT_FALSE(RestartRules::isActive(stopping()));
  // Stopping is where the two rules part: it is not active, yet it holds a restart back.
  EXPECT_TRUE(RestartRules::holdsRestart(stopping()));
  EXPECT_FALSE(RestartRules::holdsRestart(ended()));
}

}  // namespace
}  // namespace quor
