#pragma once

// The one way the phone models wait: a cancellable sleep (false when cancelled first). The
// application passes one over the continuous clock, a test one over a ManualClock.

#include "core/async/cancellation.h"
#include "core/async/clock.h"

#include <qcoro/qcorotask.h>

#include <functional>

namespace quor {

using PhoneSleep = std::function<QCoro::Task<bool>(Duration, CancellationToken)>;

// Sleeps on `clock`, which must outlive every sleep started.
PhoneSleep sleepOn(Clock& clock);

}  // namespace quor
