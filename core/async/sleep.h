#pragma once

// Cancellable sleeps on a Clock. They resume on the thread that awaited them and return false
// when the token was cancelled first. The clock must outlive the sleep.
//
//   while (co_await sleep(clock, std::chrono::seconds(1), token)) {
//     if (!self) co_return;
//     self->tick();
//   }

#include "core/async/cancellation.h"
#include "core/async/clock.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <memory>

namespace quor {

QCoro::Task<bool> sleepUntil(Clock& clock, Instant deadline, CancellationToken token = {});
QCoro::Task<bool> sleep(Clock& clock, Duration duration, CancellationToken token = {});

namespace detail {

class SleepAwaiter {
 public:
  SleepAwaiter(Clock& clock, Instant deadline, CancellationToken token)
      : clock_(clock), deadline_(deadline), token_(std::move(token)) {}

  bool await_ready();
  void await_suspend(std::coroutine_handle<> handle);
  bool await_resume();

 private:
  Clock& clock_;
  Instant deadline_;
  CancellationToken token_;
  std::shared_ptr<Waker> waker_;
  std::unique_ptr<Clock::Alarm> alarm_;
  CancellationRegistration onCancel_;
};

}  // namespace detail
}  // namespace quor
