#include "QuorAudio/dsp/drift_compensator.h"

#include <numeric>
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

TEST(DriftCompensator, InsertsOrRemovesOneMiddleSample) {
  struct Case {
    std::int64_t fill;
    std::int64_t consumed;
  };
  for (const auto& c : {Case{1300, 481}, Case{700, 479}, Case{1200, 480}, Case{720, 480},
                        Case{960, 480}, Case{480, 479}}) {
    DriftCompensator drift(960, 240, 480);
    auto ring = ringHolding(960);
    std::vector<float> out(480);
    drift.pull(*ring, out.data(), 480);  // primes at exactly the target
    ring->discard(ring->count());
    ring = ringHolding(c.fill);
    // The compensator keeps its primed state across rings; only the fill matters now.
    drift.pull(*ring, out.data(), 480);
    EXPECT_EQ(c.fill - ring->count(), c.consumed) << c.fill;
    if (c.consumed == 481) {
      EXPECT_EQ(out[238], 239.0f);
      EXPECT_EQ(out[239], (240.0f + 241.0f) * 0.5f);
      EXPECT_EQ(out[240], 242.0f);
      EXPECT_EQ(out[479], 481.0f);
    } else if (c.consumed == 479) {
      EXPECT_EQ(out[240], 241.0f);
      EXPECT_EQ(out[241], 241.0f);
      EXPECT_EQ(out[479], 479.0f);
    } else {
      EXPECT_EQ(out, numbered(1, 480)) << c.fill;
    }
    EXPECT_EQ(drift.corrections(), c.consumed == 480 ? 0 : 1) << c.fill;
  }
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
// second, and never a resync.
TEST(DriftCompensator, HoldsASteadyClockOffset) {
  DriftCompensator drift;
  SPSCFloatRing ring(4800);
  std::vector<float> block(481, 0.5f);
  std::vector<float> out(480);
  double owed = 0;
  std::int64_t correctionsAt30s = 0;
  for (int i = 0; i < 6000; ++i) {  // 60 s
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
  EXPECT_NEAR(static_cast<double>(drift.corrections() - correctionsAt30s), 30 * 9.6, 5);
}

}  // namespace
}  // namespace quor
