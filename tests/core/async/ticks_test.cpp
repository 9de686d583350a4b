/*
 * Drives secondTicks() with a ManualClock and counts what a reader task receives. Advancing the
 * clock releases the producer's sleep, and the event loop then carries the tick to the reader.
 */
#include "core/async/ticks.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include <optional>

using namespace std::chrono_literals;

namespace quor {
namespace {

using testing::drainEvents;
using testing::pumpUntil;

QCoro::Task<void> countTicks(AsyncStream<Tick>* stream, int* count, CancellationToken token) {
  while (auto tick = co_await stream->next(token)) ++*count;
}

TEST(SecondTicks, ComeOncePerSecondOfTheClockUntilTheReaderGoes) {
  ManualClock clock;
  {
    auto ticks = secondTicks(clock);
    int seen = 0;
    auto reader = TaskHandle::start([stream = &ticks, count = &seen](CancellationToken token) {
      return countTicks(stream, count, std::move(token));
    });
    // Stops 1 ms short of the second, so a tick that comes early is caught here.
    clock.advance(999ms);
    drainEvents();
    EXPECT_EQ(seen, 0);
    clock.advance(1ms);
    ASSERT_TRUE(pumpUntil([&] { return seen == 1; }));
    clock.advance(1s);
    ASSERT_TRUE(pumpUntil([&] { return seen == 2; }));
    // Ends the reader before ticks is destroyed, as countTicks() holds a plain pointer to it.
    reader.cancel();
    drainEvents();
  }
  // Lets the producer see that its stream is gone and leave its sleep. A sleeper still registered
  // would mean it had kept running.
  drainEvents();
  EXPECT_EQ(clock.sleeperCount(), 0u) << "the producer stops with its reader";
}

}  // namespace
}  // namespace quor
