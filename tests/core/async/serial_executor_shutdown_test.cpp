// Queues that outlive the application object: Qt delivers no event after it, so they must have
// run their work and stopped by then.

#include "core/async/serial_executor.h"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace quor {
namespace {

constexpr char kName[] = "io.quortech.translate.test.queue";

// QCoreApplication takes argc by reference and keeps using argv, so both have to outlive it.
// Members are built in declaration order and destroyed in reverse, which is why app comes last.
struct Application {
  int argc = 1;
  char name[32] = "serial_executor_shutdown_test";
  char* argv[2] = {name, nullptr};
  QCoreApplication app{argc, argv};
};

TEST(SerialExecutorShutDown, WorkQueuedBeforeTheEndRunsAndLaterWorkRunsInline) {
  // Declared outside the inner block, so the queue is still there after the application has gone.
  std::unique_ptr<SerialExecutor> queue;
  std::atomic<int> ranOnQueue = 0;
  {
    Application application;
    queue = std::make_unique<SerialExecutor>(kName);
    for (int i = 0; i < 100; ++i) {
      queue->submit([&] {
        if (queue->isCurrent()) ++ranOnQueue;
      });
    }
    EXPECT_FALSE(queue->stopped());
  }
  // Nothing is pumped or waited for before this check, so the count reaches 100 only if destroying
  // the application waited for the queued jobs.
  EXPECT_EQ(ranOnQueue.load(), 100);
  ASSERT_TRUE(queue->stopped());

  // A plain bool is enough, because a stopped queue runs the job on the calling thread before
  // submit() returns.
  bool ran = false;
  queue->submit([&] { ran = true; });
  EXPECT_TRUE(ran);
  ran = false;
  queue->runSync([&] { ran = true; });
  EXPECT_TRUE(ran);
  queue.reset();  // returns: nothing to wait for
}

TEST(SerialExecutorShutDown, AQueueDestroyedWhileTheEndStopsItWaitsForThatStop) {
  std::unique_ptr<SerialExecutor> outer;
  std::unique_ptr<SerialExecutor> inner;
  std::atomic<bool> endBegan = false;
  std::atomic<bool> innerGone = false;
  {
    Application application;
    outer = std::make_unique<SerialExecutor>(QStringLiteral("outer"));
    inner = std::make_unique<SerialExecutor>(QStringLiteral("inner"));  // stopped first
    // Captured by value, so the job polls the queue without reading the unique_ptr that the outer
    // queue's thread resets.
    SerialExecutor* innerQueue = inner.get();
    // Keeps the inner thread busy until stopped() turns true, so the stop is still under way when
    // the outer job starts its reset().
    inner->submit([&, innerQueue] {
      while (!innerQueue->stopped()) std::this_thread::yield();
      endBegan = true;
    });
    // Destroys the inner queue from another thread while the end is stopping it.
    outer->submit([&] {
      while (!endBegan.load()) std::this_thread::yield();
      inner.reset();
      innerGone = true;
    });
  }
  EXPECT_TRUE(innerGone.load());
  outer.reset();
}

TEST(SerialExecutorShutDown, SubmissionsRacingTheEndAreNeitherLostNorRunTwice) {
  std::unique_ptr<SerialExecutor> queue;
  std::atomic<int> ran = 0;
  std::atomic<int> submitted = 0;
  std::atomic<bool> go = true;
  std::thread submitter;
  {
    Application application;
    queue = std::make_unique<SerialExecutor>(kName);
    submitter = std::thread([&] {
      while (go.load()) {
        queue->submit([&] { ++ran; });
        ++submitted;
      }
    });
    while (submitted.load() < 1000) std::this_thread::yield();
  }
  // Cleared after the application has gone, so submissions fall before, during and after the stop.
  go = false;
  submitter.join();
  // The join makes both counters final. A lost job would leave ran below submitted, and a job run
  // twice would put it above.
  EXPECT_EQ(ran.load(), submitted.load());
  queue.reset();
}

TEST(SerialExecutorShutDown, ASecondApplicationStopsItsQueuesToo) {
  // The second round fails if queues are hooked to the end of the first application only.
  for (int round = 0; round < 2; ++round) {
    std::unique_ptr<SerialExecutor> queue;
    {
      Application application;
      queue = std::make_unique<SerialExecutor>(kName);
    }
    EXPECT_TRUE(queue->stopped()) << round;
  }
}

}  // namespace
}  // namespace quor
