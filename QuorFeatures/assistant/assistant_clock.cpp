/*
 * Wraps a Clock in two closures: one sleeps on it, the other subtracts the instant read at
 * construction, so elapsed time counts from zero.
 */
#include "QuorFeatures/assistant/assistant_clock.h"

#include "core/async/sleep.h"

namespace quor {

AssistantClock AssistantClock::over(Clock& clock) {
  const Instant start = clock.now();
  Clock* on = &clock;
  return AssistantClock{[on](Duration duration, CancellationToken token) {
                          return quor::sleep(*on, duration, std::move(token));
                        },
                        [on, start] { return on->now() - start; }};
}

const AssistantClock& AssistantClock::live() {
  // Built on the first call, which also fixes its zero.
  static const AssistantClock clock = over(ContinuousClock::shared());
  return clock;
}

}  // namespace quor
