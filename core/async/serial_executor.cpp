#include "core/async/serial_executor.h"

#include <condition_variable>
#include <mutex>

namespace quor {

SerialExecutor::SerialExecutor(const QString& name)
    : name_(name), thread_(std::make_unique<QThread>()) {
  thread_->setObjectName(name_);  // also names the system thread
  context_ = new detail::JobReceiver;
  context_->moveToThread(thread_.get());
  QObject::connect(thread_.get(), &QThread::finished, context_, &QObject::deleteLater);
  thread_->start();
  // Returns once the queue's event loop runs. This also orders the thread's start-up (its event
  // dispatcher) before every later submission in a way the thread sanitiser can see.
  runSync([] {});
}

SerialExecutor::~SerialExecutor() {
  Q_ASSERT_X(!isCurrent(), "SerialExecutor", "a queue cannot stop itself from its own thread");
  // Queued behind everything submitted so far, so that work still runs. Waiting through our own
  // lock (not only QThread::wait) makes that work visibly ordered before what follows here.
  runSync([] { QThread::currentThread()->quit(); });
  thread_->wait();
}

void SerialExecutor::submit(std::function<void()> job) {
  detail::postJob(context_, std::move(job));
}

void SerialExecutor::runSync(const std::function<void()>& job) {
  if (isCurrent()) {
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
