/*
 * Suspends a coroutine until a clock deadline or a cancellation, whichever wakes it first. Both
 * sleep functions build a SleepAwaiter, whose alarm and cancellation callback share one waker.
 */
#include "core/async/sleep.h"

#include "core/async/resume.h"

#include <algorithm>

namespace quor {
namespace detail {

bool SleepAwaiter::await_ready() { return token_.isCancelled() || clock_.now() >= deadline_; }

void SleepAwaiter::await_suspend(std::coroutine_handle<> handle) {
  waker_ = Waker::forCurrentThread(handle);
  alarm_ = clock_.schedule(deadline_, waker_);
  onCancel_ = token_.onCancel([waker = waker_] { waker->wake(false); });
}

bool SleepAwaiter::await_resume() {
  onCancel_.reset();
  alarm_.reset();
  // A cancelled token wins even if the alarm fired first. waker_ is null when await_ready()
  // skipped the suspension; a deadline already past then counts as slept.
  return !token_.isCancelled() && (waker_ == nullptr || waker_->value());
}

}  // namespace detail

QCoro::Task<bool> sleepUntil(Clock& clock, Instant deadline, CancellationToken token) {
  co_return co_await detail::SleepAwaiter(clock, deadline, std::move(token));
}

QCoro::Task<bool> sleep(Clock& clock, Duration duration, CancellationToken token) {
  // Saturates, so that Duration::max() means "until cancelled" instead of overflowing.
  const Instant now = clock.now();
  // A negative duration counts as zero: -5 s gives a deadline of now.
  const Instant deadline =
      duration > Instant::max() - now ? Instant::max() : now + std::max(duration, Duration::zero());
  co_return co_await detail::SleepAwaiter(clock, deadline, std::move(token));
}

}  // namespace quor
