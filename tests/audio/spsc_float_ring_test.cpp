/*
 * Checks a float ring buffer with one writer and one reader. Writes store what fits and return
 * that number, while reads and discards return how many samples they took and free that space. The
 * single-threaded tests use tiny rings and ramps of distinct values, so a lost, repeated or
 * reordered sample shows up as a wrong number. The last test runs both sides on their own threads.
 */
#include "QuorAudio/atomics/spsc_float_ring.h"

#include <numeric>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

std::vector<float> ramp(int count, float from = 1.0f) {
  std::vector<float> v(count);
  std::iota(v.begin(), v.end(), from);
  return v;
}

TEST(SPSCFloatRing, WriteStoresWhatFitsAndDropsTheRest) {
  SPSCFloatRing ring(4);
  const auto samples = ramp(10);
  EXPECT_EQ(ring.write(samples), 4);
  EXPECT_EQ(ring.write(samples), 0);
  EXPECT_EQ(ring.count(), 4);
  std::vector<float> out(2);
  EXPECT_EQ(ring.read(out), 2);
  EXPECT_EQ(ring.write(samples), 2);
  std::vector<float> all(4);
  EXPECT_EQ(ring.read(all), 4);
  // Reading 1 and 2 left 3 and 4 queued, and the refill took only the first two samples of the
  // ramp, 1 and 2, behind them.
  EXPECT_EQ(all, (std::vector<float>{3, 4, 1, 2}));
  EXPECT_EQ(ring.write({}), 0);
}

TEST(SPSCFloatRing, ShortReadZeroFillsTheRest) {
  SPSCFloatRing ring(16);
  ring.write(ramp(3));
  std::vector<float> out(8, 9.0f);
  EXPECT_EQ(ring.read(out), 3);
  EXPECT_EQ(out, (std::vector<float>{1, 2, 3, 0, 0, 0, 0, 0}));
  EXPECT_EQ(ring.readIndex(), 3);

  std::vector<float> empty(4, 9.0f);
  EXPECT_EQ(ring.read(empty), 0);
  EXPECT_EQ(empty, (std::vector<float>(4, 0.0f)));
  EXPECT_EQ(ring.readIndex(), 3);
}

TEST(SPSCFloatRing, AbsoluteIndicesKeepOrderPastTheCapacity) {
  SPSCFloatRing ring(4);
  float next = 1.0f;
  for (int cycle = 0; cycle < 10; ++cycle) {
    // Blocks of three in a ring of four start at positions 0, 3, 6 and so on, so the second block
    // already crosses the capacity. Ten rounds bring both indices to 30, not to a value wrapped at
    // 4.
    ASSERT_EQ(ring.write(ramp(3, next)), 3);
    std::vector<float> out(3);
    ASSERT_EQ(ring.read(out), 3);
    EXPECT_EQ(out, ramp(3, next)) << "cycle " << cycle;
    next += 3.0f;
  }
  EXPECT_EQ(ring.writeIndex(), 30);
  EXPECT_EQ(ring.readIndex(), 30);
}

TEST(SPSCFloatRing, ClearHidesEverythingWrittenSoFar) {
  SPSCFloatRing ring(4);
  ring.write(ramp(3));
  ring.clear();
  EXPECT_EQ(ring.count(), 0);
  // Until the consumer moves up to the mark, the cleared samples still take space.
  EXPECT_EQ(ring.write(ramp(3, 10)), 1);
  std::vector<float> out(4);
  EXPECT_EQ(ring.read(out), 1);
  EXPECT_EQ(out, (std::vector<float>{10, 0, 0, 0}));
  // The read above also moved past the three cleared samples, so all four places are free again.
  EXPECT_EQ(ring.write(ramp(4, 20)), 4);
  EXPECT_EQ(ring.count(), 4);
}

TEST(SPSCFloatRing, DiscardSkipsUpToTheReadableCount) {
  struct Case {
    std::int64_t held;
    std::int64_t request;
    std::int64_t skipped;
  };
  for (const auto& c :
       {Case{30, 0, 0}, Case{30, -5, 0}, Case{30, 100, 30}, Case{30, 10, 10}, Case{0, 10, 0}}) {
    SPSCFloatRing ring(64);
    ring.write(ramp(static_cast<int>(c.held)));
    EXPECT_EQ(ring.discard(c.request), c.skipped) << c.held << " " << c.request;
    EXPECT_EQ(ring.count(), c.held - c.skipped);
  }
  SPSCFloatRing ring(8);
  ring.write(ramp(5));
  ring.clear();
  ring.write(ramp(2, 50));
  // The five cleared samples do not count towards the request: discarding one drops 50, and 51
  // comes next.
  EXPECT_EQ(ring.discard(1), 1);
  std::vector<float> out(1);
  ring.read(out);
  EXPECT_EQ(out[0], 51.0f);
}

// A real producer and consumer at the same time: every sample arrives once, in order.
TEST(SPSCFloatRing, ProducerAndConsumerThreadsKeepTheSequence) {
  constexpr int kTotal = 200000;
  SPSCFloatRing ring(480);
  std::thread producer([&ring] {
    int sent = 0;
    // Neither 97 nor 113 divides 480, so block edges keep shifting against the ring's end.
    std::vector<float> block(97);
    while (sent < kTotal) {
      const int n = std::min<int>(block.size(), kTotal - sent);
      for (int k = 0; k < n; ++k) block[k] = static_cast<float>(sent + k);
      sent += static_cast<int>(ring.write(std::span<const float>(block.data(), n)));
      if (sent < kTotal) std::this_thread::yield();
    }
  });
  int received = 0;
  bool inOrder = true;
  std::vector<float> out(113);
  while (received < kTotal) {
    const auto n = ring.read(out);
    for (std::int64_t k = 0; k < n; ++k) {
      // Floats hold whole numbers exactly up to 16777216, so comparing values below 200000 with ==
      // is exact.
      inOrder = inOrder && out[k] == static_cast<float>(received + k);
    }
    received += static_cast<int>(n);
    if (n == 0) std::this_thread::yield();
  }
  producer.join();
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(received, kTotal);
  EXPECT_EQ(ring.count(), 0);
}

}  // namespace
}  // namespace quor
