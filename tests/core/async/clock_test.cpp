/*
 * Checks sleep() and sleepUntil() on a hand-driven ManualClock and on the real ContinuousClock. A
 * sleeping coroutine hands control back to the test when it suspends; then either its deadline is
 * reached and the sleep returns true, or its token is cancelled and it returns false. advance()
 * resumes sleepers of its own thread directly, so those logs are read at once. A pending sleep
 * that is cancelled, or that belongs to another thread, resumes later on its own thread, so those
 * tests pump until it has.
 */
#include "core/async/clock.h"

#include "core/async/cancellation.h"
#include "core/async/serial_executor.h"
#include "core/async/sleep.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace quor {
namespace {

using testing::drainEvents;
using testing::pumpUntil;

struct Wake {
  std::string name;
  Instant at;
  bool reached;
  bool operator==(const Wake&) const = default;
};

// QCoro tasks start at once, so the sleep is registered by the time the call returns, and the
// coroutine goes on although its task is discarded. clock and log are references and must outlive
// the sleep; name and token are held by value in the coroutine frame.
QCoro::Task<void> sleeper(ManualClock& clock, std::string name, Duration duration,
                          std::vector<Wake>& log, CancellationToken token = {}) {
  const bool reached = co_await sleep(clock, duration, token);
  log.push_back({std::move(name), clock.now(), reached});
}

TEST(ManualClockTest, AdvanceWakesDueSleepersInDeadlineOrderAtTheirDeadline) {
  ManualClock clock;
  std::vector<Wake> log;
  // Started out of deadline order, so the log shows sorting by deadline and not by start.
  sleeper(clock, "c", 3s, log);
  sleeper(clock, "a", 1s, log);
  sleeper(clock, "b1", 2s, log);
  sleeper(clock, "b2", 2s, log);  // equal deadline: after b1, which slept first
  sleeper(clock, "late", 10s, log);
  ASSERT_EQ(clock.sleeperCount(), 5u);

  // The clock stops at each deadline on the way, so the sleepers read 1s, 2s and 3s from now()
  // instead of all reading 3s.
  clock.advance(3s);

  const Instant origin{};
  EXPECT_EQ(log, (std::vector<Wake>{{"a", origin + 1s, true},
                                    {"b1", origin + 2s, true},
                                    {"b2", origin + 2s, true},
                                    {"c", origin + 3s, true}}));
  EXPECT_EQ(clock.now(), origin + 3s);
  EXPECT_EQ(clock.sleeperCount(), 1u);

  clock.advance(7s);
  ASSERT_EQ(log.size(), 5u);
  EXPECT_EQ(log.back(), (Wake{"late", origin + 10s, true}));
}

TEST(ManualClockTest, SleeperThatSleepsAgainIsWokenAgainWithinOneAdvance) {
  ManualClock clock;
  std::vector<Instant> ticks;
  auto ticker = [](ManualClock& clock, std::vector<Instant>& ticks) -> QCoro::Task<void> {
    for (int i = 0; i < 5; ++i) {
      co_await sleep(clock, 1s);
      ticks.push_back(clock.now());
    }
  };
  ticker(clock, ticks);
  // Each tick sets the next deadline from the time of its wake. At 3.5s three ticks are done and
  // the fourth is due at 4s; two more seconds reach 5.5s and cover the fourth and fifth.
  clock.advance(3500ms);
  const Instant origin{};
  EXPECT_EQ(ticks, (std::vector<Instant>{origin + 1s, origin + 2s, origin + 3s}));
  EXPECT_EQ(clock.now(), origin + 3500ms);
  clock.advance(2s);
  EXPECT_EQ(ticks.size(), 5u);
}

TEST(ManualClockTest, SleepThatOutlivesItsClockEndsOnCancellation) {
  auto clock = std::make_unique<ManualClock>();
  std::vector<Wake> log;
  CancellationSource source;
  auto body = [](Clock& clock, CancellationToken token,
                 std::vector<Wake>& log) -> QCoro::Task<void> {
    const bool reached = co_await sleep(clock, 1s, token);
    log.push_back({"s", Instant{}, reached});  // the clock is gone: no now() here
  };
  body(*clock, source.token(), log);
  // The clock goes while the sleep is pending. An entry with reached true would mean that its
  // destruction had passed for a deadline.
  clock.reset();
  source.cancel();
  ASSERT_TRUE(pumpUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, (std::vector<Wake>{{"s", Instant{}, false}}));
}

TEST(SleepTest, ZeroOrPastDeadlineCompletesWithoutSuspending) {
  // Starts at 5s so that a deadline of 1s lies in the past. Both entries carry 5s: a sleep that is
  // already due does not move the clock.
  ManualClock clock(Instant{} + 5s);
  std::vector<Wake> log;
  sleeper(clock, "zero", 0s, log);
  auto past = [](ManualClock& clock, std::vector<Wake>& log) -> QCoro::Task<void> {
    const Instant due = Instant{} + 1s;
    const bool reached = co_await sleepUntil(clock, due);
    log.push_back({"past", clock.now(), reached});
  };
  past(clock, log);
  EXPECT_EQ(log,
            (std::vector<Wake>{{"zero", Instant{} + 5s, true}, {"past", Instant{} + 5s, true}}));
}

TEST(SleepTest, CancelledTokenEndsTheSleepWithFalseOnlyThroughTheEventLoop) {
  ManualClock clock;
  std::vector<Wake> log;
  CancellationSource source;
  sleeper(clock, "s", 10s, log, source.token());

  source.cancel();
  // Resuming inside cancel() would run the sleeper's code in the canceller's frame.
  EXPECT_TRUE(log.empty());
  // The alarm is withdrawn inside cancel(), before the sleeper itself has resumed.
  EXPECT_EQ(clock.sleeperCount(), 0u);
  ASSERT_TRUE(pumpUntil([&] { return !log.empty(); }));
  EXPECT_EQ(log, (std::vector<Wake>{{"s", Instant{}, false}}));

  // The withdrawn alarm does not fire later.
  clock.advance(20s);
  EXPECT_EQ(log.size(), 1u);
}

TEST(SleepTest, LongestSleepWaitsForCancellationWithoutOverflowing) {
  // A start after zero matters: 5s plus Duration::max() does not fit the type, and a deadline
  // wrapped into the past would end the sleep immediately.
  ManualClock clock(Instant{} + 5s);
  std::vector<Wake> log;
  CancellationSource source;
  sleeper(clock, "forever", Duration::max(), log, source.token());
  clock.advance(24h * 365);
  EXPECT_TRUE(log.empty());
  source.cancel();
  ASSERT_TRUE(pumpUntil([&] { return !log.empty(); }));
  EXPECT_FALSE(log.front().reached);
}

TEST(SleepTest, AlreadyCancelledTokenReturnsFalseAtOnce) {
  ManualClock clock;
  std::vector<Wake> log;
  CancellationSource source;
  source.cancel();
  sleeper(clock, "s", 1s, log, source.token());
  EXPECT_EQ(log, (std::vector<Wake>{{"s", Instant{}, false}}));
}

TEST(SleepTest, CancelFromAnotherThreadResumesOnTheSleepingThread) {
  ManualClock clock;
  CancellationSource source;
  std::atomic<bool> done = false;
  QThread* resumedOn = nullptr;
  auto body = [](ManualClock& clock, CancellationToken token, QThread*& resumedOn,
                 std::atomic<bool>& done) -> QCoro::Task<void> {
    const bool reached = co_await sleep(clock, 1h, token);
    EXPECT_FALSE(reached);
    // Stored before done is set, so whoever sees done also sees the pointer, even if the coroutine
    // resumed on the wrong thread.
    resumedOn = QThread::currentThread();
    done = true;
  };
  body(clock, source.token(), resumedOn, done);
  std::thread canceller([&] { source.cancel(); });
  canceller.join();
  ASSERT_TRUE(pumpUntil([&] { return done.load(); }));
  EXPECT_EQ(resumedOn, QThread::currentThread());
}

TEST(SleepTest, DeadlineRacingCancellationResumesOnce) {
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    ManualClock clock;
    CancellationSource source;
    std::vector<Wake> log;
    sleeper(clock, "s", 1s, log, source.token());
    {
      std::jthread advancer([&] { clock.advance(1s); });
      std::jthread canceller([&] { source.cancel(); });
    }
    ASSERT_TRUE(pumpUntil([&] { return !log.empty(); }));
    // Gives a second, stray resume the chance to add its entry before the count. Which side wins
    // the race is open, so reached is not checked.
    drainEvents();
    EXPECT_EQ(log.size(), 1u);
  }
}

TEST(SleepTest, ManualClockWakesASleeperOnAnotherThreadThere) {
  ManualClock clock;
  SerialExecutor queue("io.quortech.translate.test.sleep");
  std::atomic<bool> woke = false;
  std::atomic<bool> onQueue = false;
  queue.submit([&] {
    // Captures nothing: this closure dies when the job returns, while the coroutine is still
    // asleep. What it needs comes as references to the test's locals.
    auto body = [](ManualClock& clock, SerialExecutor& queue, std::atomic<bool>& woke,
                   std::atomic<bool>& onQueue) -> QCoro::Task<void> {
      co_await sleep(clock, 2s);
      onQueue = queue.isCurrent();
      woke = true;
    };
    body(clock, queue, woke, onQueue);
  });
  // The job runs on the queue in its own time. Advancing before the sleep is registered would
  // start it at 1s with a deadline of 3s, and the two steps to 2s would not wake it.
  ASSERT_TRUE(pumpUntil([&] { return clock.sleeperCount() == 1; }));
  clock.advance(1s);
  drainEvents();
  EXPECT_FALSE(woke.load());
  clock.advance(1s);
  ASSERT_TRUE(pumpUntil([&] { return woke.load(); }));
  EXPECT_TRUE(onQueue.load());
}

TEST(ContinuousClockTest, NowNeverGoesBackAndShortSleepsComplete) {
  auto& clock = ContinuousClock::shared();
  const Instant first = clock.now();
  EXPECT_GT(first.time_since_epoch(), Duration::zero());
  EXPECT_GE(clock.now(), first);

  std::vector<bool> results;
  auto body = [](Clock& clock, std::vector<bool>& results) -> QCoro::Task<void> {
    results.push_back(co_await sleep(clock, 1ms));
    results.push_back(co_await sleepUntil(clock, clock.now() - 1s));
  };
  body(clock, results);
  ASSERT_TRUE(pumpUntil([&] { return results.size() == 2; }));
  EXPECT_EQ(results, (std::vector<bool>{true, true}));
  EXPECT_GE(clock.now(), first + 1ms);
}

TEST(ContinuousClockTest, CancelledSleepReturnsFalseBeforeItsDeadline) {
  auto& clock = ContinuousClock::shared();
  CancellationSource source;
  // Empty means still asleep, which a plain bool could not tell from a sleep that returned false.
  std::optional<bool> result;
  auto body = [](Clock& clock, CancellationToken token,
                 std::optional<bool>& result) -> QCoro::Task<void> {
    result = co_await sleep(clock, 1h, token);
  };
  body(clock, source.token(), result);
  drainEvents();
  EXPECT_FALSE(result.has_value());
  source.cancel();
  ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
  EXPECT_FALSE(*result);
}

}  // namespace
}  // namespace quor
