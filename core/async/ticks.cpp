/*
 * Feeds a stream with one tick per second from a coroutine that sleeps on the clock, and cancels
 * that coroutine when the stream terminates.
 */
#include "core/async/ticks.h"

#include "core/async/sleep.h"
#include "core/async/task.h"

#include <chrono>
#include <memory>

namespace quor {

namespace {

QCoro::Task<void> produceTicks(Clock& clock, AsyncStream<Tick>::Continuation out,
                               CancellationToken token) {
  while (!token.isCancelled()) {
    const bool slept = co_await sleep(clock, std::chrono::seconds(1), token);
    if (!slept && token.isCancelled()) break;
    if (out.yield(Tick{}) == YieldResult::terminated) break;
  }
  out.finish();
}

}  // namespace

AsyncStream<Tick> secondTicks(Clock& clock) {
  auto [stream, continuation] = AsyncStream<Tick>::make(StreamBuffering::unbounded());
  auto ticker = std::make_shared<TaskHandle>(
      TaskHandle::start([&clock, continuation](CancellationToken token) {
        return produceTicks(clock, continuation, std::move(token));
      }));
  // The handler keeps the handle alive: dropping the last reference would cancel the producer.
  continuation.setOnTermination([ticker](StreamTermination) { ticker->cancel(); });
  // A structured binding is not moved implicitly on return.
  return std::move(stream);
}

}  // namespace quor
