#pragma once

// A stream of empty ticks, one per second of a Clock, for the timers of sessions and services.
// Ticks are produced on the calling thread, which must run an event loop; the reader going away
// stops the producer.
//
//   auto ticks = secondTicks(clock);
//   while (co_await ticks.next(token)) self->onTick();

#include "core/async/async_stream.h"
#include "core/async/clock.h"

#include <variant>

namespace quor {

// An empty tick.
using Tick = std::monostate;

// One tick per second on the clock until the reader goes away. A wait cut short by anything but
// the reader leaving still counts as a tick.
AsyncStream<Tick> secondTicks(Clock& clock = ContinuousClock::shared());

}  // namespace quor
