#pragma once

// What the chat model's reply watchdog sleeps on: a cancellable sleep and the time elapsed on
// the clock. The application hands the model `live()`; a test hands it `over()` a ManualClock
// and moves time itself.
//
//   AssistantClock clock = AssistantClock::live();
//   if (!co_await clock.sleep(std::chrono::seconds(120), token)) co_return;  // cancelled

#include "core/async/cancellation.h"
#include "core/async/clock.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace quor {

struct AssistantClock {
  // Resumes on the awaiting thread: true once the duration has passed, false when the token
  // was cancelled first.
  std::function<QCoro::Task<bool>(Duration, CancellationToken)> sleep;
  // Time elapsed on the clock since the value was made.
  std::function<Duration()> now;

  // The system's continuous clock, which keeps counting while the machine sleeps, so a
  // suspended laptop still ends a silent reply on waking. One shared value.
  static const AssistantClock& live();
  // Sleeps and reads on `clock`, which must outlive the value.
  static AssistantClock over(Clock& clock);
};

}  // namespace quor
