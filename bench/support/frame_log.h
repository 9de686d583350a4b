#pragma once

// When each frame of a window began its synchronisation and when it was swapped, for latency
// benchmarks that ask which frame first showed a change, and their rounds beside the window's own
// redraw.

#include "bench/support/qml_warnings.h"
#include "bench/support/side_by_side.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QObject>
#include <QQuickWindow>
#include <QScreen>

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace quor::bench {

// The benchmark's application, made on its first use: Google Benchmark's main makes none. From
// then on a QML warning ends the run.
inline QGuiApplication& windowApplication(const char* name) {
  static const QmlWarningsEndTheRun warnings(name);
  static int argc = 1;
  static std::string program = name;
  static char* argv[] = {program.data(), nullptr};
  static auto* app = new QGuiApplication(argc, argv);
  return *app;
}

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

// One round per iteration of a path to the screen and of the window's own redraw, their order
// swapped every round; the benchmark ends with `failure` once either draws nothing.
template <class Subject, class Reference>
SideBySide frameRounds(benchmark::State& state, const char* failure, Subject&& subject,
                       Reference&& reference) {
  SideBySide figures;
  bool subjectFirst = true;
  for (auto _ : state) {
    std::optional<double> s;
    std::optional<double> r;
    if (subjectFirst) {
      s = subject();
      r = reference();
    } else {
      r = reference();
      s = subject();
    }
    subjectFirst = !subjectFirst;
    if (!s || !r) {
      state.SkipWithError(failure);
      break;
    }
    figures.add(*s, *r);
  }
  return figures;
}

// The rounds' figures in ms, the time the path adds to the window's own redraw, and the frame it
// has to fit in.
inline void reportAddedLatency(benchmark::State& state, const SideBySide& figures,
                               const std::string& reference) {
  report(state, figures, reference, "ms");
  const Spread added = figures.difference();
  state.counters["added_ms_min"] = added.min;
  state.counters["added_ms_median"] = added.median;
  state.counters["added_ms_max"] = added.max;
  const QScreen* screen = QGuiApplication::primaryScreen();
  state.counters["frame_ms"] = screen ? 1000.0 / screen->refreshRate() : 0;
}

}  // namespace quor::bench
