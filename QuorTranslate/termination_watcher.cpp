#include "QuorTranslate/termination_watcher.h"

#include <QDeadlineTimer>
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
  if (fired_ || !stream_) return;
  fired_ = true;
  disconnecting_ = TaskHandle::start([stream = stream_](CancellationToken) -> QCoro::Task<void> {
    auto disconnecting = stream->disconnect();
    co_await std::move(disconnecting);
  });
  if (disconnecting_.isFinished()) return;
  // The application's loop has ended; the disconnect's resumptions are delivered here instead.
  const QDeadlineTimer deadline(limit_);
  QEventLoop loop;
  QTimer wake;
  wake.setSingleShot(true);
  wake.start(limit_);
  while (!disconnecting_.isFinished() && !deadline.hasExpired()) {
    loop.processEvents(QEventLoop::WaitForMoreEvents);
  }
}

}  // namespace quor
