#pragma once

// Runs the calling thread's event loop until `done()` holds or about five seconds passed, so a
// broken wake fails the test instead of hanging it. Never used to measure time.

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace quor::testing {

template <typename Predicate>
bool pumpUntil(Predicate done) {
  QTimer heartbeat;  // keeps WaitForMoreEvents from blocking for good
  heartbeat.start(5);
  for (int round = 0; round < 1000 && !done(); ++round) {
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
