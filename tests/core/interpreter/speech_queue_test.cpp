/*
 * Checks how fast queued speech is read so that it catches up with the speaker without jumps in
 * pace. SpeechPace holds the formulas: lag gives a target rate, and ramp limits the step toward
 * it. SpeechQueue applies them each time next takes an item, using the rate it gave last and the
 * time reported through spoken. The tests pass every instant in, so calls must be made in the
 * order they would happen.
 */
#include "core/interpreter/speech_queue.h"

#include <gtest/gtest.h>

#include <QString>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;

const Instant t0 = Instant{} + 100s;

std::int64_t length(const QString& s) { return s.size(); }

TEST(SpeechPace, FormulasAtTheirEdges) {
  struct TargetCase {
    Duration lag;
    double rate;
  };
  // The target is 1.2 + 0.3 for each second of lag beyond 0.8 s, held between 1.2 and 2.0. A lag
  // of 2 s gives 1.2 + 0.3 * 1.2 = 1.56, and the ceiling is reached at about 3.467 s.
  for (const auto& c : {TargetCase{-1s, 1.2}, TargetCase{0s, 1.2}, TargetCase{800ms, 1.2},
                        TargetCase{2s, 1.56}, TargetCase{3467ms, 2.0}, TargetCase{60s, 2.0}}) {
    EXPECT_NEAR(SpeechPace::target(c.lag), c.rate, 1e-3) << c.lag.count();
  }

  struct RampCase {
    double from, toward, next;
  };
  for (const auto& c : {RampCase{1.2, 1.96, 1.35}, RampCase{1.9, 2.0, 2.0}, RampCase{1.5, 1.2, 1.4},
                        RampCase{1.25, 1.2, 1.2}, RampCase{1.3, 1.3, 1.3}}) {
    EXPECT_DOUBLE_EQ(SpeechPace::ramp(c.from, c.toward), c.next) << c.from << " " << c.toward;
  }

  struct EstimateCase {
    std::int64_t characters;
    double rate;
    Duration expected;
  };
  // Speech is taken as 16 characters a second at rate 1. Rates below 0.1 are raised to it, which
  // avoids dividing by zero: 16 / (16 * 0.1) = 10 s.
  for (const auto& c :
       {EstimateCase{32, 1.0, 2s}, EstimateCase{-5, 1.2, 0s}, EstimateCase{16, 0.0, 10s},
        EstimateCase{16, 0.05, 10s}, EstimateCase{16, -3.0, 10s}}) {
    EXPECT_NEAR(SpeechPace::seconds(SpeechPace::estimatedDuration(c.characters, c.rate)),
                SpeechPace::seconds(c.expected), 1e-6);
  }
  EXPECT_DOUBLE_EQ(SpeechPace::seconds(1500ms), 1.5);
  EXPECT_NEAR(SpeechPace::seconds(SpeechPace::lag(1s, 500ms, 32, 2.0)), 2.5, 1e-6);
}

TEST(SpeechQueue, EmptyQueueGivesNothingAndKeepsItsPace) {
  SpeechQueue<QString> queue;
  for (int i = 0; i < 3; ++i) queue.enqueue(QString(32, u'a'), t0);
  ASSERT_TRUE(queue.next(t0, 0s, length));
  const double rate = queue.lastRate();
  queue.removeAll();
  EXPECT_EQ(queue.count(), 0);
  EXPECT_EQ(queue.next(t0, 0s, length), std::nullopt);
  EXPECT_DOUBLE_EQ(queue.lastRate(), rate);
}

TEST(SpeechQueue, BacklogRaisesTheRateInSteps) {
  SpeechQueue<QString> queue;
  for (int i = 0; i < 3; ++i) queue.enqueue(QString(32, u'a'), t0);

  auto first = queue.next(t0, 0s, length);
  ASSERT_TRUE(first);
  EXPECT_DOUBLE_EQ(first->rate, 1.35);
  // The item being taken is not counted, only the 64 characters behind it. They give a lag of 3.33
  // s and a target of 1.96, but one step allows just 1.2 + 0.15.
  EXPECT_NEAR(SpeechPace::seconds(first->lag), 64.0 / (1.2 * 16), 1e-6);

  auto second = queue.next(t0, 0s, length);
  ASSERT_TRUE(second);
  EXPECT_NEAR(second->rate, 1.2 + 0.3 * (32.0 / (1.35 * 16) - 0.8), 1e-6);
  EXPECT_LE(second->rate, first->rate + SpeechPace::upStep + 1e-12);

  // The last one of a queue that has never spoken starts over.
  auto third = queue.next(t0 + 1s, 250ms, length);
  ASSERT_TRUE(third);
  EXPECT_DOUBLE_EQ(third->rate, 1.2);
  EXPECT_EQ(third->lag, 1250ms);
}

// A lag of 3 s would ask for 1.86, yet the first item of a new queue has no earlier pace to
// continue.
TEST(SpeechQueue, SingleItemOnANewQueueReadsAtTheBaseRate) {
  SpeechQueue<int> queue;
  queue.enqueue(7, t0);
  const auto next = queue.next(t0 + 2s, 1s, [](int) { return std::int64_t{100}; });
  ASSERT_TRUE(next);
  EXPECT_EQ(next->item, 7);
  EXPECT_DOUBLE_EQ(next->rate, 1.2);
  EXPECT_EQ(next->lag, 3s);
}

TEST(SpeechQueue, RestsAfterAPauseOfIdleAfter) {
  // A queue that has sped up and then spoken its last item at t0 + 5 s.
  auto spedUp = [] {
    SpeechQueue<QString> queue;
    for (int i = 0; i < 4; ++i) queue.enqueue(QString(64, u'a'), t0);
    for (int i = 0; i < 3; ++i) queue.next(t0, 0s, length);
    // Without this call the fourth item would be the last of a queue that has never spoken, and
    // its rate would drop to 1.2. With it, the rate steps down from 1.65 to 1.55.
    queue.spoken(t0 + 1s);
    queue.next(t0 + 1200ms, 0s, length);
    queue.spoken(t0 + 5s);
    return queue;
  };
  const double earlier = spedUp().lastRate();
  ASSERT_GT(earlier, 1.4);

  auto rested = spedUp();
  rested.enqueue(u"late"_qs, t0 + 6s);
  EXPECT_DOUBLE_EQ(rested.next(t0 + 6500ms, 0s, length)->rate, 1.2);

  // Within the pause it ramps down from the earlier rate toward what the small lag asks for.
  auto going = spedUp();
  going.enqueue(u"soon"_qs, t0 + 6s);
  const auto soon = going.next(t0 + 6499ms, 0s, length);
  EXPECT_DOUBLE_EQ(soon->rate, earlier - SpeechPace::downStep);
  EXPECT_EQ(soon->lag, 499ms);
}

TEST(SpeechQueue, LongBacklogStaysWithinBoundsAndSteps) {
  SpeechQueue<QString> queue;
  for (int i = 0; i < 40; ++i) queue.enqueue(QString(100, u'a'), t0);
  double previous = queue.lastRate();
  double highest = previous;
  Instant now = t0;
  // Stopping with one item left keeps another waiting behind each item taken, so the return to the
  // base rate cannot break the step limits. The rate climbs from 1.2 by 0.15 and reaches 2.0 on
  // the sixth item.
  while (queue.count() > 1) {
    const auto next = queue.next(now, 0s, length);
    EXPECT_LE(next->rate, SpeechPace::maximumRate);
    EXPECT_GE(next->rate, SpeechPace::baseRate);
    EXPECT_LE(next->rate - previous, SpeechPace::upStep + 1e-9);
    EXPECT_GE(next->rate, previous - SpeechPace::downStep - 1e-9);
    previous = next->rate;
    highest = std::max(highest, previous);
    now += 2s;
    queue.spoken(now);
  }
  EXPECT_DOUBLE_EQ(highest, SpeechPace::maximumRate);
}

}  // namespace
}  // namespace quor
