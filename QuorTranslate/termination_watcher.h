#pragma once

// Disconnects the assistant's reply stream once, when the application is about to quit, whether
// or not it ever connected. Qt has left its event loop by then, so a disconnect that has to wait
// is given a local loop for a bounded time, and the quit goes on after it either way.

#include "core/assistant/assistant_stream.h"
#include "core/async/task.h"

#include <QCoreApplication>
#include <QObject>

#include <chrono>
#include <memory>

namespace quor {

class TerminationWatcher : public QObject {
  Q_OBJECT
 public:
  static constexpr std::chrono::milliseconds kDisconnectLimit{2000};

  TerminationWatcher(std::shared_ptr<AssistantStreaming> stream, QCoreApplication& application,
                     std::chrono::milliseconds limit = kDisconnectLimit, QObject* parent = nullptr);

  // Whether the disconnect has returned.
  bool hasDisconnected() const { return fired_ && disconnecting_.isFinished(); }

 private:
  void applicationAboutToQuit();

  std::shared_ptr<AssistantStreaming> stream_;
  std::chrono::milliseconds limit_;
  bool fired_ = false;
  TaskHandle disconnecting_;
};

}  // namespace quor
