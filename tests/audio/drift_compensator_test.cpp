#include "QuorAudio/dsp/drift_compensator.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <random>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

// A ring holding samples numbered from 1, so each served sample tells where it came from.
std::shared_ptr<SPSCFloatRing> ringHolding(std::int64_t count, float from = 1.0f) {
  auto ring = std::make_shared<SPSCFloatRing>(4800);
  std::vector<float> v(static_cast<std::size_t>(count));
  std::iota(v.begin(), v.end(), from);
  ring->write(v);
  return ring;
}

std::vector<float> numbered(float from, std::size_t count) {
  std::vector<float> v(count);
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(DriftCompensator, PrimesThenCorrectsThenUnderflows) {
  DriftCompensator drift;
  auto ring = ringHolding(1000);
  std::vector<float> out(480);
  drift.pull(*ring, out.data(), 480);
  EXPECT_TRUE(drift.primed());
  EXPECT_EQ(out, numbered(41, 480));  // 40 discarded down to the target
  EXPECT_EQ(drift.corrections(), 0);

  drift.pull(*ring, out.data(), 480);  // 480 left: one sample short
  EXPECT_EQ(drift.corrections(), 1);
  EXPECT_EQ(out[240], out[241]);
  EXPECT_EQ(out[479], 999.0f);  // built from 479 samples
  EXPECT_EQ(ring->count(), 1);

  drift.pull(*ring, out.data(), 480);
  EXPECT_FALSE(drift.primed());
  EXPECT_EQ(drift.resyncs(), 1);
  EXPECT_EQ(out[0], 1000.0f);  // the one sample left, then silence
  EXPECT_EQ(std::vector<float>(out.begin() + 1, out.end()), std::vector<float>(479, 0.0f));
}

// Primes at exactly the target, then pulls from a ring of the given fill (the compensator keeps
// its primed state across rings; only the fill matters).
struct Primed {
  DriftCompensator drift{960, 240, 480};
  std::vector<float> out = std::vector<float>(480);
  Primed() {
    auto ring = ringHolding(960);
    drift.pull(*ring, out.data(), 480);
  }
};

TEST(DriftCompensator, InsertsAMiddleSampleAtOnceWhenLow) {
  struct Case {
    std::int64_t fill;
    std::int64_t consumed;
  };
  // Below the target is low: a slower producer will take a whole block more before long.
  for (const auto& c : {Case{700, 479}, Case{1300, 480}, Case{1200, 480}, Case{959, 479},
                        Case{960, 480}, Case{480, 479}}) {
    Primed p;
    auto ring = ringHolding(c.fill);
    p.drift.pull(*ring, p.out.data(), 480);
    EXPECT_EQ(c.fill - ring->count(), c.consumed) << c.fill;
    if (c.consumed == 479) {
      EXPECT_EQ(p.out[240], 241.0f);
      EXPECT_EQ(p.out[241], 241.0f);
      EXPECT_EQ(p.out[479], 479.0f);
    } else {
      EXPECT_EQ(p.out, numbered(1, 480)) << c.fill;
    }
    EXPECT_EQ(p.drift.corrections(), c.consumed == 480 ? 0 : 1) << c.fill;
  }
}

// A fill that is too high takes a sample away only once it has stayed so for the whole
// look-back: a single high fill is a delivery that came early, not drift.
TEST(DriftCompensator, RemovesAMiddleSampleOnceTheFillStaysHigh) {
  Primed p;
  SPSCFloatRing ring(4800);
  ring.write(numbered(1, 1300));
  float written = 1300;
  int pulls = 0;
  while (p.drift.corrections() == 0 && pulls < 1000) {
    ++pulls;
    p.drift.pull(ring, p.out.data(), 480);
    if (p.drift.corrections() > 0) break;
    ring.write(numbered(written + 1, 480));  // back to 1300 before the next pull
    written += 480;
  }
  EXPECT_GT(pulls, 150);
  EXPECT_LT(pulls, 250);
  const float first = 1.0f + 480.0f * static_cast<float>(pulls - 1);
  EXPECT_EQ(p.out[0], first);
  EXPECT_EQ(p.out[238], first + 238);
  EXPECT_EQ(p.out[239], first + 239.5f);  // the two middle samples averaged
  EXPECT_EQ(p.out[240], first + 241);
  EXPECT_EQ(p.out[479], first + 480);  // built from 481 samples
}

TEST(DriftCompensator, OverflowResynchronisesToTheTarget) {
  std::vector<float> out(480);
  for (const auto& [fill, resyncs] : {std::pair{4400, 1}, std::pair{4320, 0}}) {
    DriftCompensator d;
    auto p = ringHolding(960);
    d.pull(*p, out.data(), 480);
    auto ring = ringHolding(fill);
    d.pull(*ring, out.data(), 480);
    EXPECT_EQ(d.resyncs(), resyncs) << fill;
    if (resyncs == 1) {
      EXPECT_EQ(out[0], static_cast<float>(fill - 960 + 1));
      EXPECT_EQ(ring->count(), 480);
    }
  }
}

TEST(DriftCompensator, OddCountsAreSilenceAndLeaveTheRingAlone) {
  DriftCompensator drift;
  auto ring = ringHolding(1000);
  for (const std::int64_t count : {1, 481, 0}) {
    std::vector<float> out(481, 9.0f);
    drift.pull(*ring, out.data(), count);
    EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + count),
              std::vector<float>(static_cast<std::size_t>(count), 0.0f));
    EXPECT_EQ(ring->count(), 1000);
    EXPECT_FALSE(drift.primed());
  }
  std::vector<float> out(480, 9.0f);
  auto low = ringHolding(959);
  drift.pull(*low, out.data(), 480);
  EXPECT_EQ(out, std::vector<float>(480, 0.0f));
  EXPECT_EQ(low->count(), 959);
}

// Producer 200 ppm fast: once the fill has drifted up to the tolerance, about 9.6 corrections a
// second (taken back to the target in runs of up to 240), and never a resync.
TEST(DriftCompensator, HoldsASteadyClockOffset) {
  DriftCompensator drift;
  SPSCFloatRing ring(4800);
  std::vector<float> block(481, 0.5f);
  std::vector<float> out(480);
  double owed = 0;
  std::int64_t correctionsAt30s = 0;
  for (int i = 0; i < 15000; ++i) {  // 150 s
    if (i == 3000) correctionsAt30s = drift.corrections();
    owed += 480 * 1.0002;
    const auto n = static_cast<std::int64_t>(owed);
    owed -= static_cast<double>(n);
    ring.write(std::span<const float>(block.data(), static_cast<std::size_t>(n)));
    drift.pull(ring, out.data(), 480);
    if (i > 10) {
      ASSERT_GE(ring.count(), 480) << i;
      ASSERT_LE(ring.count(), 1300) << i;
    }
  }
  EXPECT_EQ(drift.resyncs(), 0);
  EXPECT_NEAR(static_cast<double>(drift.corrections() - correctionsAt30s), 120 * 9.6, 240);
}

// A device with its own clock and block size whose callbacks come late by up to a jitter, cut
// into 480-sample blocks as the capture cuts it (a partial block waits for the next callback),
// drained in 480-sample pulls every 10 ms.
struct Producer {
  double rate = 48000;  // samples reaching the ring per second of the consumer's clock
  std::int64_t block = 480;
  double jitterMs = 0;
};

struct Run {
  std::int64_t corrections = 0;  // in the last two minutes
  std::int64_t resyncs = 0;
  std::int64_t highestFill = 0;  // before a pull, after the first ten seconds
};

Run run(const Producer& producer, double seconds) {
  DriftCompensator drift;
  SPSCFloatRing ring(4800);
  std::vector<float> block(480, 0.25f);
  std::int64_t held = 0;
  std::vector<float> out(480);
  std::mt19937 random(7);
  std::uniform_real_distribution<double> late(0.0, producer.jitterMs);
  const double period = static_cast<double>(producer.block) / producer.rate * 1000.0;
  double nextDelivery = period + late(random);
  std::int64_t delivered = 0;
  Run r;
  std::int64_t correctionsAtMinute = 0;
  for (int pull = 0; pull < static_cast<int>(seconds * 100); ++pull) {
    const double now = pull * 10.0;
    while (nextDelivery <= now) {
      held += producer.block;
      for (; held >= 480; held -= 480) ring.write(block);
      ++delivered;
      nextDelivery = static_cast<double>(delivered + 1) * period + late(random);
    }
    if (pull == 6000) correctionsAtMinute = drift.corrections();
    if (now >= 10000) r.highestFill = std::max(r.highestFill, ring.count());
    drift.pull(ring, out.data(), 480);
  }
  r.corrections = drift.corrections() - correctionsAtMinute;
  r.resyncs = drift.resyncs();
  return r;
}

// Devices that deliver more than a block at a time, or slip a whole block past a pull now and
// then: the ring never runs dry, nothing is corrected on the devices' rhythm, and the fill stays
// within the tolerance and one delivery of its target.
TEST(DriftCompensator, BurstyProducersNeitherRunDryNorFollowTheirRhythm) {
  struct Case {
    const char* name;
    Producer producer;
    double ppm;
    std::int64_t burst;  // the largest delivery, after cutting into blocks
  };
  for (const auto& c : {
           Case{"1024 frames", {48000, 1024, 0}, 0, 1440},
           Case{"1024 frames, 3 ms late", {48000, 1024, 3}, 0, 1440},
           Case{"1024 frames, 3 ms late, +150 ppm", {48000 * 1.00015, 1024, 3}, 150, 1440},
           Case{"1024 frames, 3 ms late, -150 ppm", {48000 * 0.99985, 1024, 3}, -150, 1440},
           Case{"44.1 kHz in 512 frames, 1 ms late, +60 ppm", {48000 * 1.00006, 557, 1}, 60, 960},
           Case{"480 frames, 2 ms late", {48000, 480, 2}, 0, 960},
           Case{"480 frames, -150 ppm", {48000 * 0.99985, 480, 0}, -150, 480},
           Case{"480 frames, 1 ms late, -60 ppm", {48000 * 0.99994, 480, 1}, -60, 960},
       }) {
    const auto r = run(c.producer, 180);
    EXPECT_EQ(r.resyncs, 0) << c.name;
    // Drift shows as whole blocks slipping past a pull, each made good a sample at a time; a
    // late callback now and then moves the low point a little more.
    const double drifted = std::abs(c.ppm) * 1e-6 * 48000 * 120;
    EXPECT_LE(static_cast<double>(r.corrections), drifted + 480 + 30) << c.name;
    if (c.ppm == 0) {
      EXPECT_LE(r.corrections, 30) << c.name;
    }
    EXPECT_LE(r.highestFill, 960 + 240 + 480 + c.burst) << c.name;
  }
}

}  // namespace
}  // namespace quor
