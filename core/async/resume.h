#pragma once

// Resuming a suspended coroutine on the thread that suspended it. Every awaitable of the toolkit
// goes through a Waker, so a producer or a canceller on another thread never runs the awaiting
// coroutine's code itself: the resumption is posted to the awaiting thread's event loop.

#include <QObject>
#include <QPointer>
#include <QThread>

#include <atomic>
#include <coroutine>
#include <functional>
#include <memory>

namespace quor::detail {

// Runs the jobs posted to it (postJob), on its own thread.
class JobReceiver : public QObject {
 public:
  using QObject::QObject;
  bool event(QEvent* event) override;
};

// The calling thread's receiver for posted jobs. The thread must run a Qt event loop.
JobReceiver* currentResumeTarget();

// Runs `job` on the thread of `target` through its event loop (any thread may call this).
// Posting is ordered: jobs posted from one thread to one target run in the order posted.
void postJob(JobReceiver* target, std::function<void()> job);

// One suspension of one coroutine. The first wake wins; later ones are ignored.
class Waker {
 public:
  // Captures the calling thread as the one to resume on.
  static std::shared_ptr<Waker> forCurrentThread(std::coroutine_handle<> handle);

  explicit Waker(std::coroutine_handle<> handle);

  // Posts the resumption; returns false when the waker was already woken.
  bool wake(bool value);
  // Resumes at once when called on the suspending thread, else posts.
  bool wakeInline(bool value);

  bool isWoken() const { return woken_.load(std::memory_order_acquire); }
  // The value passed by the wake that won (read after resumption).
  bool value() const { return value_.load(std::memory_order_acquire); }
  bool isOnSuspendingThread() const { return QThread::currentThread() == thread_; }

 private:
  bool claim(bool value);
  void post();

  std::coroutine_handle<> handle_;
  QPointer<JobReceiver> target_;
  QThread* thread_;
  std::atomic<bool> woken_{false};
  std::atomic<bool> value_{false};
};

}  // namespace quor::detail
