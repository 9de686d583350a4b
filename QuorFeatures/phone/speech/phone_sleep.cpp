/*
 * Wraps a clock, held by reference, as a PhoneSleep that forwards to sleep().
 */
#include "phone_sleep.h"

#include "core/async/sleep.h"

namespace quor {

PhoneSleep sleepOn(Clock& clock) {
  return [&clock](Duration duration, CancellationToken token) {
    return sleep(clock, duration, std::move(token));
  };
}

}  // namespace quor
