#pragma once

// Running the reply stream's coroutines from a test: start one and look at it later, or wait
// for it with the event loop running.

#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <memory>
#include <optional>

namespace quor::testing {

template <typename T>
struct Started {
  std::shared_ptr<std::optional<T>> result = std::make_shared<std::optional<T>>();
  TaskHandle handle;

  bool done() const { return result->has_value(); }
  // Waits (running the event loop) for the result.
  std::optional<T> wait(std::chrono::milliseconds limit = std::chrono::seconds(10)) {
    pumpUntil([&] { return done(); }, limit);
    return *result;
  }
};

template <typename T>
QCoro::Task<void> keepResult(std::shared_ptr<QCoro::Task<T>> task,
                             std::shared_ptr<std::optional<T>> out) {
  T value = co_await std::move(*task);
  *out = std::move(value);
}

template <typename T>
Started<T> start(QCoro::Task<T> task) {
  Started<T> started;
  auto shared = std::make_shared<QCoro::Task<T>>(std::move(task));
  started.handle = TaskHandle::start(
      [shared, out = started.result](CancellationToken) { return keepResult<T>(shared, out); });
  return started;
}

inline QCoro::Task<bool> finishVoid(std::shared_ptr<QCoro::Task<void>> task) {
  co_await std::move(*task);
  co_return true;
}

// A void task as one that answers true when done.
inline Started<bool> startVoid(QCoro::Task<void> task) {
  return start(finishVoid(std::make_shared<QCoro::Task<void>>(std::move(task))));
}

}  // namespace quor::testing
