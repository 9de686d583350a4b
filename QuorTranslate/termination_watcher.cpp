/*
 * On aboutToQuit, starts the stream's disconnect as a task, then pumps events locally until the
 * task finishes or a timer sets a flag.
 */
#include "QuorTranslate/termination_watcher.h"

#include <QEventLoop>
#include <QTimer>

namespace quor {

TerminationWatcher::TerminationWatcher(std::shared_ptr<AssistantStreaming> stream,
                                       QCoreApplication& application,
                                       std::chrono::milliseconds limit, QObject* parent)
    : QObject(parent), stream_(std::move(stream)), limit_(limit) {
  connect(&application, &QCoreApplication::aboutToQuit, this,
          &TerminationWatcher::applicationAboutToQuit);
}

void TerminationWatcher::applicationAboutToQuit() {
  // Without a stream fired_ stays false, so hasDisconnected() never turns true; with one, a
  // repeated signal starts no second disconnect.
  if (fired_ || !stream_) return;
  fired_ = true;
  disconnecting_ = TaskHandle::start([stream = stream_](CancellationToken) -> QCoro::Task<void> {
    auto disconnecting = stream->disconnect();
    co_await std::move(disconnecting);
  });
  if (disconnecting_.isFinished()) return;
  // The application's loop has ended; the disconnect's resumptions are delivered here instead.
  bool timedOut = false;
  QTimer limit;
  limit.setSingleShot(true);
  connect(&limit, &QTimer::timeout, this, [&timedOut] { timedOut = true; });
  limit.start(limit_);
  QEventLoop loop;
  while (!disconnecting_.isFinished() && !timedOut) {
    // Sleeps until something arrives; the timer's own timeout also wakes it, so the wait ends even
    // when the disconnect stays silent.
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace quor
