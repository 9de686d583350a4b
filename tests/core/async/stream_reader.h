#pragma once

// Reads an int stream until it ends, recording the values and whether any read resumed on
// another thread than the one that started reading.

#include "core/async/cancellation.h"

#include <qcoro/qcorotask.h>

#include <QThread>

#include <vector>

namespace quor::testing {

struct Reader {
  std::vector<int> values;
  bool ended = false;
  bool offThread = false;

  template <typename Stream>
  QCoro::Task<void> run(Stream& stream, CancellationToken token = {}) {
    QThread* const thread = QThread::currentThread();
    while (auto value = co_await stream.next(token)) {
      offThread = offThread || QThread::currentThread() != thread;
      values.push_back(*value);
    }
    offThread = offThread || QThread::currentThread() != thread;
    ended = true;
  }
};

}  // namespace quor::testing
