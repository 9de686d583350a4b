#pragma once

// Runs the calling thread's event loop until `done()` holds or `atMost` passed, so a broken wake
// fails the test instead of hanging it. Never used to measure time.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>

namespace quor::testing {

template <typename Predicate>
bool pumpUntil(Predicate done, std::chrono::milliseconds atMost = std::chrono::seconds(10)) {
  QTimer heartbeat;  // keeps WaitForMoreEvents from blocking for good
  heartbeat.start(5);
  const auto limit = std::chrono::steady_clock::now() + atMost;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  return done();
}

// Handles the events already posted, without waiting for more.
inline void drainEvents() {
  for (int i = 0; i < 10; ++i) {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
  }
}

}  // namespace quor::testing
