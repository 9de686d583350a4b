#include "core/async/serial_executor.h"

#include <QCoreApplication>

#include <algorithm>
#include <thread>
#include <vector>

namespace quor {

// The live queues, stopped one at a time while the application ends.
struct ApplicationEnd {
  static std::mutex& lock() {
    static std::mutex m;
    return m;
  }
  static std::vector<SerialExecutor*>& live() {
    static std::vector<SerialExecutor*> queues;
    return queues;
  }

  static void enlist(SerialExecutor* queue) {
    if (QCoreApplication::instance() == nullptr) return;
    std::lock_guard guard(lock());
    if (!routineAdded()) {
      routineAdded() = true;
      qAddPostRoutine(&ApplicationEnd::stopAll);
    }
    live().push_back(queue);
  }

  // Qt forgets its post routines as it runs them, so each application needs one of its own.
  static bool& routineAdded() {
    static bool added = false;
    return added;
  }

  // False when the application's end has taken the queue; the caller then waits for it to stop.
  static bool delist(SerialExecutor* queue) {
    std::unique_lock guard(lock());
    auto& queues = live();
    const auto at = std::find(queues.begin(), queues.end(), queue);
    if (at != queues.end()) {
      queues.erase(at);
      return true;
    }
    if (!queue->stopping_) return true;
    queue->stopDoneChanged_.wait(guard, [queue] { return queue->stopDone_; });
    return false;
  }

  static void stopAll() {
    for (;;) {
      SerialExecutor* queue = nullptr;
      {
        std::lock_guard guard(lock());
        if (live().empty()) {
          routineAdded() = false;
          return;
        }
        queue = live().back();
        live().pop_back();
        queue->stopping_ = true;
      }
      // The lock is not held here: a job run by the drain may itself end another queue.
      queue->stopAtApplicationEnd();
      std::lock_guard guard(lock());
      queue->stopDone_ = true;
      queue->stopDoneChanged_.notify_all();
    }
  }
};

SerialExecutor::SerialExecutor(const QString& name)
    : name_(name), thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(name_);  // also names the system thread
  context_ = new detail::JobReceiver;
  context_->moveToThread(thread_.get());
  QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
  // The thread makes its event dispatcher before it says it started. The constructor does not
  // wait for that (a program's start makes several queues); the first submission does, if it
  // comes sooner, which also orders the thread's start-up before every submission in a way the
  // thread sanitiser can see. Work posted before the event loop runs waits in its queue.
  QObject::connect(
      thread_.get(), &QThread::started, thread_.get(),
      [this] {
        {
          std::lock_guard lock(startLock_);
          threadStarted_.store(true, std::memory_order_release);
        }
        threadStartedChanged_.notify_all();
      },
      Qt::DirectConnection);
  thread_->start();
  ApplicationEnd::enlist(this);
}

void SerialExecutor::awaitThreadStart() {
  if (threadStarted_.load(std::memory_order_acquire)) return;
  std::unique_lock lock(startLock_);
  threadStartedChanged_.wait(lock,
                             [this] { return threadStarted_.load(std::memory_order_acquire); });
}

SerialExecutor::~SerialExecutor() {
  Q_ASSERT_X(!isCurrent(), "SerialExecutor", "a queue cannot stop itself from its own thread");
  if (!ApplicationEnd::delist(this) || stopped_.load()) return;
  // Queued behind everything submitted so far, so that work still runs. Waiting through our own
  // lock (not only QThread::wait) makes that work visibly ordered before what follows here.
  runSync([] { QThread::currentThread()->quit(); });
  thread_->wait();
}

void SerialExecutor::stopAtApplicationEnd() {
  // From here on submissions run inline; those already past their look at the flag post first,
  // so the drain below is queued behind them.
  stopped_.store(true);
  while (posting_.load() != 0) std::this_thread::yield();
  awaitThreadStart();
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  detail::postJob(context_, [&] {
    std::lock_guard lock(mutex);
    done = true;
    ran.notify_one();
  });
  {
    std::unique_lock lock(mutex);
    ran.wait(lock, [&] { return done; });
  }
  // quit() needs no event to be delivered, so it also works when none will be any more.
  thread_->quit();
  thread_->wait();
}

void SerialExecutor::submit(std::function<void()> job) {
  posting_.fetch_add(1);
  if (stopped_.load()) {
    posting_.fetch_sub(1);
    job();
    return;
  }
  awaitThreadStart();
  detail::postJob(context_, std::move(job));
  posting_.fetch_sub(1);
}

void SerialExecutor::runSync(const std::function<void()>& job) {
  if (isCurrent() || stopped_.load()) {
    job();
    return;
  }
  std::mutex mutex;
  std::condition_variable ran;
  bool done = false;
  submit([&] {
    job();
    std::lock_guard lock(mutex);
    done = true;
    ran.notify_one();
  });
  std::unique_lock lock(mutex);
  ran.wait(lock, [&] { return done; });
}

}  // namespace quor
