#pragma once

// A started coroutine owned by a handle: dropping the handle (or cancel()) cancels the body's
// token, and completion() awaits the body's return.
//
// Lifetimes: a coroutine started by an object copies a QPointer to it (or runs under a TaskHandle
// the object owns) and checks it after every co_await, reaching nothing through `this` once it
// reads null. Lambda coroutines capture by value; TaskHandle::start keeps the lambda alive.
//
//   drain_ = TaskHandle::start([self = QPointer(this)](CancellationToken token) {
//     return self->drain(self, std::move(token));
//   });
//
// g++ 12 and coroutines. The compiler mishandles temporaries that live across a suspension: a
// lambda, braced list or string literal written inside a co_await expression (among the arguments
// of the coroutine call it awaits, too) can be destroyed early, moved from twice or miscompiled.
// So no co_await expression holds one; build it first and pass it named:
//   auto job = [path] { return readAll(path); };
//   auto data = co_await files->run(std::move(job));
// scripts/check-tidy fails on a violation (scripts/check-coroutines). Two more faults show only
// where they apply:
//   - `co_return expr;` may move from a named operand: co_return a named copy where the operand
//     must survive;
//   - QCoro's awaiter compares an awaited expected's value with a coroutine handle, which g++ 12
//     cannot compile for a pointer: await an expected of a value type.
// Comments at such places only point here.

#include "core/async/cancellation.h"

#include <qcoro/qcorotask.h>

#include <concepts>
#include <coroutine>
#include <memory>
#include <mutex>
#include <type_traits>
#include <vector>

namespace quor {

namespace detail {
class Waker;

// Whether the body has returned, and who awaits it.
class TaskState {
 public:
  CancellationSource& source() { return source_; }
  void finish();

  class DoneAwaiter {
   public:
    explicit DoneAwaiter(std::shared_ptr<TaskState> state) : state_(std::move(state)) {}
    bool await_ready() const { return state_->isDone(); }
    bool await_suspend(std::coroutine_handle<> handle);
    void await_resume() const {}

   private:
    std::shared_ptr<TaskState> state_;
  };

  bool isDone() const;

 private:
  CancellationSource source_;
  mutable std::mutex mutex_;
  bool done_ = false;
  std::vector<std::shared_ptr<Waker>> waiters_;
};

void reportTaskException();

}  // namespace detail

// What TaskHandle::start runs: a callable taking the task's token and returning its coroutine.
template <typename Body>
concept TaskBody = std::is_invocable_r_v<QCoro::Task<void>, Body&, CancellationToken>;

class TaskHandle {
 public:
  // An empty handle: finished, nothing to cancel.
  TaskHandle() = default;

  // Starts `body(token)` at once: it runs up to its first suspension before this returns.
  template <TaskBody Body>
  [[nodiscard]] static TaskHandle start(Body body) {
    TaskHandle handle;
    handle.state_ = std::make_shared<detail::TaskState>();
    run(std::move(body), handle.state_->source().token(), handle.state_);
    return handle;
  }

  TaskHandle(TaskHandle&&) noexcept = default;
  // Cancels the task this handle held before.
  TaskHandle& operator=(TaskHandle&& other) noexcept {
    if (this != &other) {
      cancel();
      state_ = std::move(other.state_);
    }
    return *this;
  }
  TaskHandle(const TaskHandle&) = delete;
  TaskHandle& operator=(const TaskHandle&) = delete;
  ~TaskHandle() { cancel(); }

  void cancel() {
    if (state_) {
      state_->source().cancel();
    }
  }
  bool isFinished() const { return !state_ || state_->isDone(); }
  bool isCancelled() const { return state_ && state_->source().isCancelled(); }
  CancellationToken token() const {
    return state_ ? state_->source().token() : CancellationToken();
  }

  // Resumes on the awaiting thread once the body has returned (at once when it has). Safe to
  // await after the handle is gone.
  QCoro::Task<void> completion() const { return awaitDone(state_); }

 private:
  template <typename Body>
  static QCoro::Task<void> run(Body body, CancellationToken token,
                               std::shared_ptr<detail::TaskState> state) {
    // `body` is a parameter, so the lambda and its captures live in this frame.
    try {
      co_await body(std::move(token));
    } catch (...) {
      detail::reportTaskException();
    }
    state->finish();
  }

  static QCoro::Task<void> awaitDone(std::shared_ptr<detail::TaskState> state);

  std::shared_ptr<detail::TaskState> state_;
};

}  // namespace quor
