/*
 * Records when a started task's body has returned and wakes the coroutines awaiting it; mutex_
 * guards both the flag and the waiters.
 */
#include "core/async/task.h"

#include "core/async/resume.h"
#include "core/log/log.h"

namespace quor {
namespace detail {

void TaskState::finish() {
  std::vector<std::shared_ptr<Waker>> waiters;
  {
    std::lock_guard lock(mutex_);
    done_ = true;
    waiters.swap(waiters_);
  }
  for (const auto& waiter : waiters) {
    waiter->wake(true);
  }
}

bool TaskState::isDone() const {
  std::lock_guard lock(mutex_);
  return done_;
}

bool TaskState::DoneAwaiter::await_suspend(std::coroutine_handle<> handle) {
  std::lock_guard lock(state_->mutex_);
  // Checked again under the lock: finish() may have run since await_ready(), and a waiter added
  // after its swap would never be woken. Returning false resumes at once.
  if (state_->done_) {
    return false;
  }
  state_->waiters_.push_back(Waker::forCurrentThread(handle));
  return true;
}

void reportTaskException() { log::fault(Log::app(), "A task ended with an exception"); }

}  // namespace detail

QCoro::Task<void> TaskHandle::awaitDone(std::shared_ptr<detail::TaskState> state) {
  if (state) {
    co_await detail::TaskState::DoneAwaiter(std::move(state));
  }
}

}  // namespace quor
