/*
 * Runs jobs through a live SerialExecutor and checks their order, their thread and how results
 * come back. Jobs record what they saw in locals of the test, and the test reads these after
 * something that waits for the queue: its destructor, an empty runSync(), or pumpUntil() on a
 * flag. Locals that jobs write are declared outside the queue's scope or read after such a wait,
 * so plain vectors and bools need no lock.
 */
#include "core/async/serial_executor.h"

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QThread>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quor {
namespace {

using testing::pumpUntil;

constexpr char kName[] = "io.quortech.translate.test.queue";

TEST(SerialExecutorTest, JobsRunInSubmissionOrderOnTheNamedThread) {
  std::vector<int> order;  // touched only on the queue
  // Counted in the job and checked at the end, so a wrong thread gives one failure instead of up
  // to 500.
  std::atomic<int> wrongThread = 0;
  {
    SerialExecutor queue(kName);
    EXPECT_FALSE(queue.isCurrent());
    for (int i = 0; i < 500; ++i) {
      queue.submit([&, i] {
        if (!queue.isCurrent() || QThread::currentThread()->objectName() != kName) {
          ++wrongThread;
        }
        order.push_back(i);
      });
    }
  }  // the destructor runs what was submitted before it stops
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) {
    EXPECT_EQ(order[i], i);
  }
  EXPECT_EQ(wrongThread.load(), 0);
}

TEST(SerialExecutorTest, SubmissionsFromSeveralThreadsNeverOverlap) {
  SerialExecutor queue(kName);
  std::atomic<int> inside = 0;
  std::atomic<int> overlaps = 0;
  std::atomic<int> ran = 0;
  {
    // Each jthread joins when the vector is destroyed, so all 3 * 300 = 900 submissions are made
    // before the block ends.
    std::vector<std::jthread> submitters;
    for (int t = 0; t < 3; ++t) {
      submitters.emplace_back([&] {
        for (int i = 0; i < 300; ++i) {
          queue.submit([&] {
            // fetch_add returns the value before the addition, so anything but 0 means another job
            // is between this line and the fetch_sub.
            if (inside.fetch_add(1) != 0) {
              ++overlaps;
            }
            inside.fetch_sub(1);
            ++ran;
          });
        }
      });
    }
  }
  // Jobs run in submission order, so this empty one returns after the 900 before it and serves as
  // a barrier.
  queue.runSync([] {});
  EXPECT_EQ(ran.load(), 900);
  EXPECT_EQ(overlaps.load(), 0);
}

TEST(SerialExecutorTest, RunSyncOnTheQueueRunsInlineInsteadOfDeadlocking) {
  SerialExecutor queue(kName);
  std::vector<int> order;
  queue.runSync([&] {
    order.push_back(1);
    queue.runSync([&] { order.push_back(2); });  // would wait on itself if submitted
    order.push_back(3);
  });
  EXPECT_EQ(order, (std::vector{1, 2, 3}));
}

TEST(SerialExecutorTest, AwaitedRunResumesTheCallerOnItsThreadWithTheResult) {
  SerialExecutor queue(kName);
  std::optional<int> result;
  bool ranOnQueue = false;
  bool resumedHere = false;
  bool voidDone = false;
  // The state comes in as parameters because a coroutine frame holds its parameters but not the
  // captures of the lambda it was made from.
  auto body = [](SerialExecutor& queue, std::optional<int>& result, bool& ranOnQueue,
                 bool& resumedHere, bool& voidDone) -> QCoro::Task<void> {
    QThread* const caller = QThread::currentThread();
    auto answer = [&queue, &ranOnQueue] {
      ranOnQueue = queue.isCurrent();
      return 6 * 7;
    };
    result = co_await queue.run(std::move(answer));
    resumedHere = QThread::currentThread() == caller;
    auto nothing = [] {};
    co_await queue.run(std::move(nothing));
    voidDone = QThread::currentThread() == caller;
  };
  // QCoro tasks start at once and go on after the returned Task is dropped, so this runs up to the
  // first co_await and the event loop does the rest.
  body(queue, result, ranOnQueue, resumedHere, voidDone);
  // voidDone is written last, so once it is true the earlier results are set too. It stays false,
  // and the wait fails, if the second await resumes on another thread.
  ASSERT_TRUE(pumpUntil([&] { return voidDone; }));
  EXPECT_EQ(result, 42);
  EXPECT_TRUE(ranOnQueue);
  EXPECT_TRUE(resumedHere);
}

TEST(SerialExecutorTest, ContextRunsTimersOnTheQueue) {
  SerialExecutor queue(kName);
  std::atomic<bool> fired = false;
  std::atomic<bool> onQueue = false;
  queue.submit([&] {
    // The timer belongs to the thread of its context object, so it fires only if that thread runs
    // an event loop between jobs.
    QTimer::singleShot(0, queue.context(), [&] {
      // Stored before fired, so whoever sees fired as true also sees this value.
      onQueue = queue.isCurrent();
      fired = true;
    });
  });
  ASSERT_TRUE(pumpUntil([&] { return fired.load(); }));
  EXPECT_TRUE(onQueue.load());
}

}  // namespace
}  // namespace quor
