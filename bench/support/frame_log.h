#pragma once

// When each frame of a window began its synchronisation and when it was swapped, for latency
// benchmarks that ask which frame first showed a change.

#include <QObject>
#include <QQuickWindow>

#include <chrono>
#include <mutex>
#include <optional>
#include <vector>

namespace quor::bench {

// When each frame of a window began its synchronisation and when it was swapped; written on the
// render thread.
class FrameLog {
 public:
  using Clock = std::chrono::steady_clock;

  explicit FrameLog(QQuickWindow* window) {
    QObject::connect(
        window, &QQuickWindow::beforeSynchronizing, window,
        [this] {
          std::lock_guard lock(mutex_);
          syncing_ = Clock::now();
        },
        Qt::DirectConnection);
    QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [this] {
          std::lock_guard lock(mutex_);
          frames_.push_back({syncing_, Clock::now()});
        },
        Qt::DirectConnection);
  }

  // The swap of the first frame synchronised at or after `changed`.
  std::optional<Clock::time_point> drawnAfter(Clock::time_point changed) const {
    std::lock_guard lock(mutex_);
    for (const auto& [synced, swapped] : frames_) {
      if (synced >= changed) return swapped;
    }
    return std::nullopt;
  }

 private:
  struct Frame {
    Clock::time_point synced;
    Clock::time_point swapped;
  };
  mutable std::mutex mutex_;
  Clock::time_point syncing_{};
  std::vector<Frame> frames_;
};

}  // namespace quor::bench
