/*
 * Exercises cancellation and the life of coroutine bodies started through TaskHandle. A
 * ManualClock stands in for time, so a body stays suspended in sleep() until the test advances the
 * clock or cancels, and each case can stop it at a chosen await. Bodies report through references
 * to locals of the test, which therefore have to outlive the coroutine and not just the handle.
 * Where a test checks a result without pumping events, it also requires the body to resume inside
 * the call that woke it.
 */
#include "core/async/task.h"

#include "core/async/async_stream.h"
#include "core/async/clock.h"
#include "core/async/sleep.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QObject>
#include <QPointer>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

using namespace std::chrono_literals;

namespace quor {
namespace {

using testing::drainEvents;
using testing::pumpUntil;

TEST(CancellationTest, CallbackRunsOnceAndNotAfterItsRegistrationEnds) {
  CancellationSource source;
  int calls = 0;
  auto kept = source.token().onCancel([&] { ++calls; });
  // Adds 100 so that a call after reset() would stand out: calls would be 101 instead of 1.
  auto dropped = source.token().onCancel([&] { calls += 100; });
  dropped.reset();
  EXPECT_TRUE(source.cancel());
  EXPECT_FALSE(source.cancel());
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(source.token().isCancelled());

  auto late = source.token().onCancel([&] { ++calls; });  // already cancelled: runs at once
  EXPECT_EQ(calls, 2);
}

TEST(CancellationTest, LinkedSourceFollowsItsParentButNotTheOtherWay) {
  CancellationSource parent;
  auto child = CancellationSource::linkedTo(parent.token());
  auto sibling = CancellationSource::linkedTo(parent.token());
  // Cancelling one child must reach neither the parent above it nor the other child beside it.
  sibling.cancel();
  EXPECT_FALSE(parent.isCancelled());
  EXPECT_FALSE(child.isCancelled());
  parent.cancel();
  EXPECT_TRUE(child.token().isCancelled());
  // A default token has no source, so nothing could ever cancel it.
  EXPECT_FALSE(CancellationToken().canBeCancelled());
}

// Sleeps in steps, checking its token after every await as task bodies do.
QCoro::Task<void> stepper(Clock& clock, CancellationToken token, std::vector<int>& steps) {
  for (int step = 1; step <= 3; ++step) {
    const bool reached = co_await sleep(clock, 1s, token);
    // Both checks are needed: the sleep may have run its full time and the token still be
    // cancelled before the body resumes.
    if (!reached || token.isCancelled()) {
      // A negative entry marks the step at which the body gave up, so the list tells both how far
      // it came and how it ended.
      steps.push_back(-step);
      co_return;
    }
    steps.push_back(step);
  }
}

TEST(TaskHandleTest, CancellationAtEachAwaitPointEndsTheBodyThere) {
  for (int cancelAt = 1; cancelAt <= 3; ++cancelAt) {
    SCOPED_TRACE(cancelAt);
    ManualClock clock;
    std::vector<int> steps;
    auto handle = TaskHandle::start(
        [&clock, &steps](CancellationToken token) { return stepper(clock, token, steps); });
    // With cancelAt 3 this advances 2 s, which must carry the body through two sleeps, the second
    // one begun during the advance. The cancel then hits the third sleep and steps is {1, 2, -3}.
    // With cancelAt 1 the clock does not move and steps is {-1}.
    clock.advance(std::chrono::seconds(cancelAt - 1));
    handle.cancel();
    EXPECT_TRUE(handle.isCancelled());
    ASSERT_TRUE(pumpUntil([&] { return handle.isFinished(); }));
    std::vector<int> expected;
    for (int step = 1; step < cancelAt; ++step) {
      expected.push_back(step);
    }
    expected.push_back(-cancelAt);
    EXPECT_EQ(steps, expected);
  }
}

TEST(TaskHandleTest, DroppingTheHandleCancelsAndCompletionCanStillBeAwaited) {
  ManualClock clock;
  std::vector<int> steps;
  QCoro::Task<void> completion;
  {
    auto handle = TaskHandle::start(
        [&clock, &steps](CancellationToken token) { return stepper(clock, token, steps); });
    // Taken before the handle goes, since completion() can't be asked for afterwards.
    completion = handle.completion();
  }
  bool joined = false;
  auto join = [](QCoro::Task<void>& completion, bool& joined) -> QCoro::Task<void> {
    co_await completion;
    joined = true;
  };
  join(completion, joined);
  ASSERT_TRUE(pumpUntil([&] { return joined; }));
  // The clock was never advanced, so only the cancellation can have ended the first sleep.
  EXPECT_EQ(steps, std::vector{-1});
}

TEST(TaskHandleTest, CompletionOfAFinishedBodyIsReadyAtOnce) {
  auto handle = TaskHandle::start([](CancellationToken) -> QCoro::Task<void> { co_return; });
  EXPECT_TRUE(handle.isFinished());
  bool joined = false;
  auto join = [](const TaskHandle& handle, bool& joined) -> QCoro::Task<void> {
    co_await handle.completion();
    joined = true;
  };
  join(handle, joined);
  // Checked without pumping: awaiting a finished body must not suspend the caller.
  EXPECT_TRUE(joined);
  // A handle that never had a body counts as finished, so waiting on it can't hang.
  EXPECT_TRUE(TaskHandle().isFinished());
}

// Counts live copies of itself that still own the flag, to see when the captures are destroyed.
struct Probe {
  // One counter is shared by a probe and its copies, starting at 1 for the first.
  std::shared_ptr<int> live = std::make_shared<int>(1);
  Probe() = default;
  Probe(const Probe& other) : live(other.live) { ++*live; }
  // Takes the flag over and leaves the source null, so the source's destructor doesn't count and
  // the number of owners stays the same.
  Probe(Probe&& other) noexcept : live(std::move(other.live)) {}
  Probe& operator=(const Probe&) = delete;
  ~Probe() {
    if (live) {
      --*live;
    }
  }
};

TEST(TaskHandleTest, LambdaCapturesLiveUntilTheBodyReturns) {
  ManualClock clock;
  std::shared_ptr<int> live;
  std::string seen;
  TaskHandle handle;
  {
    Probe probe;
    // A second reference to the counter keeps it readable after the last probe is gone.
    live = probe.live;
    // The lambda is itself the coroutine, and captures live in the closure, not in the coroutine
    // frame. TaskHandle therefore has to keep the closure until the body returns, or text and
    // probe would dangle after the sleep.
    handle = TaskHandle::start([&clock, &seen, probe, text = std::string("kept")](
                                   CancellationToken token) mutable -> QCoro::Task<void> {
      co_await sleep(clock, 1s, token);
      seen = text;
      (void)probe;
    });
  }
  EXPECT_EQ(*live, 1);  // only the body's copy remains, and it is still alive while suspended
  clock.advance(1s);
  EXPECT_TRUE(handle.isFinished());
  EXPECT_EQ(seen, "kept");
  EXPECT_EQ(*live, 0);
}

TEST(TaskHandleTest, BodyThatThrowsStillCompletes) {
  ManualClock clock;
  auto handle = TaskHandle::start([&clock](CancellationToken token) -> QCoro::Task<void> {
    co_await sleep(clock, 1s, token);
    throw std::runtime_error("boom");
  });
  clock.advance(1s);
  // The exception must neither escape from advance() nor leave the handle waiting.
  EXPECT_TRUE(handle.isFinished());
}

// An object whose coroutine outlives it: the idiom is a QPointer checked after every await,
// and nothing reached through `this` once it reads null.
class Owner : public QObject {
 public:
  explicit Owner(AsyncStream<int> stream, int& handled, bool& noticedGone)
      : stream_(std::move(stream)), handled_(handled) {
    // Started in the constructor body, when stream_ has already been initialised, because
    // consume() may reach it at once.
    task_ = TaskHandle::start([self = QPointer(this), &noticedGone](CancellationToken token) {
      return self->consume(self, token, noticedGone);
    });
  }

 private:
  // self is passed by value so that the frame holds its own QPointer. noticedGone refers to a
  // local of the test, not to a member, so it can be written after the owner is gone.
  QCoro::Task<void> consume(QPointer<Owner> self, CancellationToken token, bool& noticedGone) {
    while (self) {
      auto value = co_await self->stream_.next(token);
      // Comes before any use of value or members. A QPointer turns null in ~QObject, after Owner's
      // members are destroyed, so the coroutine has to resume later than that to see it.
      if (!self) {
        noticedGone = true;
        co_return;
      }
      if (!value) {
        co_return;
      }
      ++handled_;
    }
  }

  // Members are destroyed in reverse order: task_ goes first and cancels the body while stream_
  // still exists.
  AsyncStream<int> stream_;
  int& handled_;
  TaskHandle task_;
};

TEST(LifetimeTest, OwnerDestroyedWhileItsCoroutineWaitsIsNotTouchedAfterwards) {
  auto [stream, continuation] = AsyncStream<int>::make();
  int handled = 0;
  bool noticedGone = false;
  auto owner = std::make_unique<Owner>(std::move(stream), handled, noticedGone);
  continuation.yield(1);
  ASSERT_TRUE(pumpUntil([&] { return handled == 1; }));

  owner.reset();  // the coroutine is suspended in next() on the owner's stream
  EXPECT_EQ(continuation.yield(2), YieldResult::terminated);
  ASSERT_TRUE(pumpUntil([&] { return noticedGone; }));
  // Gives a stray resumption the chance to run, so that a wrongly handled 2 would show in the
  // count.
  drainEvents();
  EXPECT_EQ(handled, 1);
}

}  // namespace
}  // namespace quor
