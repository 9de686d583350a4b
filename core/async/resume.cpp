#include "core/async/resume.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>

namespace quor::detail {
namespace {

// Qt orders posted events with its own (uninstrumented) locks, which the thread sanitiser cannot
// see. Every post releases this counter after the job is written and every delivery acquires it
// before the job is read, so the ordering Qt gives is also visible to the sanitiser.
std::atomic<unsigned> postOrder{0};

QEvent::Type jobEventType() {
  static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

class JobEvent final : public QEvent {
 public:
  explicit JobEvent(std::function<void()> job) : QEvent(jobEventType()), job_(std::move(job)) {}
  // An event still queued when its receiver goes (the application ending) is destroyed
  // undelivered: it was written on the posting thread, so order that too.
  ~JobEvent() override { postOrder.load(std::memory_order_acquire); }
  JobEvent(const JobEvent&) = delete;
  JobEvent& operator=(const JobEvent&) = delete;
  void run() { job_(); }

 private:
  std::function<void()> job_;
};

}  // namespace

bool JobReceiver::event(QEvent* event) {
  // Before touching the event at all: it was allocated on the posting thread.
  postOrder.load(std::memory_order_acquire);
  if (event->type() != jobEventType()) {
    return QObject::event(event);
  }
  static_cast<JobEvent*>(event)->run();
  return true;
}

JobReceiver* currentResumeTarget() {
  // Owned by the thread's event dispatcher, so it goes away with the thread's event loop.
  thread_local QPointer<JobReceiver> target;
  if (!target) {
    target = new JobReceiver(QAbstractEventDispatcher::instance());
  }
  return target;
}

void postJob(JobReceiver* target, std::function<void()> job) {
  auto* event = new JobEvent(std::move(job));
  postOrder.fetch_add(1, std::memory_order_release);
  QCoreApplication::postEvent(target, event);
}

std::shared_ptr<Waker> Waker::forCurrentThread(std::coroutine_handle<> handle) {
  return std::make_shared<Waker>(handle);
}

Waker::Waker(std::coroutine_handle<> handle)
    : handle_(handle), target_(currentResumeTarget()), thread_(QThread::currentThread()) {}

bool Waker::claim(bool value) {
  if (woken_.exchange(true, std::memory_order_acq_rel)) {
    return false;
  }
  value_.store(value, std::memory_order_release);
  return true;
}

void Waker::post() {
  // A thread that ended with a coroutine still suspended never resumes it.
  JobReceiver* target = target_.data();
  if (target == nullptr) {
    return;
  }
  postJob(target, [handle = handle_] { handle.resume(); });
}

bool Waker::wake(bool value) {
  if (!claim(value)) {
    return false;
  }
  post();
  return true;
}

bool Waker::wakeInline(bool value) {
  if (!claim(value)) {
    return false;
  }
  if (isOnSuspendingThread()) {
    handle_.resume();
  } else {
    post();
  }
  return true;
}

}  // namespace quor::detail
