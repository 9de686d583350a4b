#pragma once

// A serial queue: work submitted from any thread runs in submission order on one named thread
// with its own Qt event loop (so timers, notifiers and coroutines work there too). The thread
// carries the queue's name, e.g. "io.quortech.translate.capture.control".
//
// Qt delivers no events once the application object is gone, so a queue cannot outlive it as a
// queue: while the application ends, every live queue runs what was submitted and stops. Work
// submitted to a stopped queue runs at once on the submitting thread.

#include "core/async/resume.h"

#include <qcoro/qcorotask.h>

#include <QObject>
#include <QString>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <coroutine>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>

namespace quor {

class SerialExecutor {
 public:
  explicit SerialExecutor(const QString& name);
  SerialExecutor(const SerialExecutor&) = delete;
  SerialExecutor& operator=(const SerialExecutor&) = delete;
  // Runs the work already submitted, then stops the thread. Submit nothing after this starts.
  ~SerialExecutor();

  // Whether the queue stopped with the application; its work now runs on the submitting thread.
  bool stopped() const { return stopped_.load(); }

  const QString& name() const { return name_; }

  // Whether the caller is running on this queue. Cheap; use it to run inline instead of
  // submitting (or waiting) from the queue itself.
  bool isCurrent() const { return QThread::currentThread() == thread_.get(); }

  // An object living on the queue's thread: a parent or context for timers, notifiers and
  // queued connections that must run on the queue.
  QObject* context() const { return context_; }

  void submit(std::function<void()> job);

  // Runs `job` at once when already on the queue, else submits it and blocks until it has run.
  void runSync(const std::function<void()>& job);

  // Runs `job` on the queue; the awaiting coroutine resumes on its own thread with the result.
  // Called on the queue itself, the job runs inline.
  template <typename Job>
  QCoro::Task<std::invoke_result_t<Job&>> run(Job job) {
    using Result = std::invoke_result_t<Job&>;
    if (isCurrent()) {
      co_return job();
    }
    auto state = std::make_shared<RunState<Result>>();
    // A named awaiter (the g++ 12 coroutine rule, core/async/task.h).
    RunAwaiter<Result> awaiter{*this, state, [state, job = std::move(job)]() mutable {
                                 if constexpr (std::is_void_v<Result>) {
                                   job();
                                 } else {
                                   state->result.emplace(job());
                                 }
                               }};
    co_await awaiter;
    if constexpr (!std::is_void_v<Result>) {
      co_return std::move(*state->result);
    }
  }

 private:
  template <typename Result>
  struct RunState {
    std::optional<Result> result;
  };

  template <typename Result>
  struct RunAwaiter {
    SerialExecutor& executor;
    std::shared_ptr<RunState<Result>> state;
    std::function<void()> job;

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> handle) {
      auto waker = detail::Waker::forCurrentThread(handle);
      executor.submit([job = std::move(job), waker]() mutable {
        job();
        waker->wake(true);
      });
    }
    void await_resume() const noexcept {}
  };

  friend struct ApplicationEnd;
  // Called while the application object still exists.
  void stopAtApplicationEnd();
  // Waits (if at all) until the thread has made its event dispatcher.
  void awaitThreadStart();

  QString name_;
  std::unique_ptr<QThread> thread_;
  detail::JobReceiver* context_ = nullptr;  // deleted on the queue's thread when it stops
  std::atomic<bool> stopped_{false};
  // Set by the thread once its event dispatcher exists, before its event loop runs.
  std::atomic<bool> threadStarted_{false};
  std::mutex startLock_;
  std::condition_variable threadStartedChanged_;
  std::atomic<int> posting_{0};  // submissions between their look at stopped_ and their post
  // Set under the registry's lock when the application's end has taken this queue to stop it;
  // a destructor that finds it set waits for stopDone_.
  bool stopping_ = false;
  bool stopDone_ = false;
  std::condition_variable stopDoneChanged_;
};

template <>
struct SerialExecutor::RunState<void> {};

}  // namespace quor
