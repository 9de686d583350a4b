/*
 * Drives the badge's pulse on a manual clock, so no test waits in real time. A pulse starts only
 * when the context turns from not applied to applied with motion allowed, and it ends by itself
 * after kRise or at once on a later change or a stop.
 */
#include "QuorFeatures/workspace/models/context_badge_pulse.h"

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using namespace std::chrono_literals;

// The clock comes before the pulse, which is constructed with it. Waiting moves the clock first
// and then drains the event loop, so that whatever fell due has run before the next check.
struct Badge {
  ManualClock clock;
  ContextBadgePulse pulse{clock};
  void wait(Duration d) {
    clock.advance(d);
    testing::drainEvents();
  }
};

TEST(ContextBadgePulse, PulsesOnceOnlyWhenTurningAppliedWithMotion) {
  struct Case {
    bool was, is, reduceMotion, pulses;
  };
  for (const auto& c : {Case{false, true, false, true}, Case{false, true, true, false},
                        Case{true, false, false, false}, Case{true, true, false, false}}) {
    Badge b;
    b.pulse.appliedChanged(c.was, c.is, c.reduceMotion);
    EXPECT_EQ(b.pulse.isPulsing(), c.pulses);
    b.wait(ContextBadgePulse::kRise);
    EXPECT_FALSE(b.pulse.isPulsing());
  }
}

TEST(ContextBadgePulse, ALaterChangeOrStopEndsThePulseAtOnce) {
  Badge b;
  b.pulse.appliedChanged(false, true, false);
  b.wait(100ms);
  b.pulse.appliedChanged(true, false, false);
  EXPECT_FALSE(b.pulse.isPulsing());
  b.pulse.appliedChanged(false, true, false);  // the last change's pulse is the one left
  // By now 200 ms have passed since the first pulse began and 100 ms since this one, so the first
  // one's end must not cut this one short.
  b.wait(100ms);
  EXPECT_TRUE(b.pulse.isPulsing());
  b.wait(60ms);
  EXPECT_FALSE(b.pulse.isPulsing());
  b.pulse.appliedChanged(true, false, false);
  b.pulse.appliedChanged(false, true, false);
  b.pulse.stopPulse();
  EXPECT_FALSE(b.pulse.isPulsing());
  b.wait(1s);
  EXPECT_FALSE(b.pulse.isPulsing());
}

}  // namespace
}  // namespace quor
