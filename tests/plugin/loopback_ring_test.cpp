// The loopback ring on its own: tags, additive writes, the reader-ahead rule, and that a frame
// is served in one cycle only (to every reader of that cycle).

#include "plugin/loopback_ring.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace quor {
namespace {

std::vector<float> Frames(std::int64_t start, std::uint32_t n, float scale = 1.0F) {
  std::vector<float> frames(std::size_t(n) * 2);
  for (std::uint32_t i = 0; i < n; ++i) {
    frames[2 * i] = scale * float(start + i);
    frames[2 * i + 1] = -scale * float(start + i);
  }
  return frames;
}

std::vector<float> Read(LoopbackRing& ring, double t, std::uint32_t n) {
  std::vector<float> out(std::size_t(n) * 2, 777.0F);
  ring.Read(t, out.data(), n);
  return out;
}

std::vector<float> Silence(std::uint32_t n) { return std::vector<float>(std::size_t(n) * 2, 0.0F); }

class LoopbackRingTest : public ::testing::Test {
 protected:
  std::unique_ptr<LoopbackRing> ring = std::make_unique<LoopbackRing>();
};

TEST_F(LoopbackRingTest, ServesWrittenFramesOnceAcrossCycles) {
  ring->Write(1000, Frames(1000, 512).data(), 512);
  EXPECT_EQ(ring->highWaterMark, 1512);
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(1000, 512));
  // The next cycle reads on; coming back to 1000 later finds the frames spent.
  EXPECT_EQ(Read(*ring, 1512, 512), Silence(512));
  EXPECT_EQ(Read(*ring, 1000, 512), Silence(512));
}

TEST_F(LoopbackRingTest, EveryReaderOfOneCycleGetsTheSameFrames) {
  ring->Write(1000, Frames(1000, 512).data(), 512);
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(1000, 512));
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(1000, 512));
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(1000, 512));
}

TEST_F(LoopbackRingTest, WritesOfTheSameSampleTimesAdd) {
  ring->Write(1000, Frames(1000, 512).data(), 512);
  ring->Write(1000, Frames(1000, 512, 2.0F).data(), 512);
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(1000, 512, 3.0F));
}

TEST_F(LoopbackRingTest, ReaderAheadGetsTheNewestFrames) {
  ring->Write(588, Frames(588, 512).data(), 512);  // ends at 1100
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(588, 512));
}

TEST_F(LoopbackRingTest, ReaderAheadOfAStalledWriterDoesNotRepeatFrames) {
  ring->Write(588, Frames(588, 512).data(), 512);
  EXPECT_EQ(Read(*ring, 1000, 512), Frames(588, 512));
  EXPECT_EQ(Read(*ring, 1512, 512), Silence(512));  // still ahead, same newest frames: spent
}

TEST_F(LoopbackRingTest, ReaderFarAheadReadsSilenceAtItsOwnTime) {
  ring->Write(0, Frames(0, 1000).data(), 1000);
  // Ends 5000 frames beyond the high-water mark: start stays at the requested time.
  EXPECT_EQ(Read(*ring, 5488, 512), Silence(512));
  // Exactly 4096 ahead is still served the newest frames.
  EXPECT_EQ(Read(*ring, 1000 + 4096 - 512, 512), Frames(488, 512));
}

TEST_F(LoopbackRingTest, WriteOneSecondLaterClearsTheOldFrameFirst) {
  ring->Write(100, Frames(100, 10).data(), 10);
  ring->Write(100 + 48000, Frames(5, 10).data(), 10);
  EXPECT_EQ(Read(*ring, 100 + 48000, 10), Frames(5, 10));
  EXPECT_EQ(Read(*ring, 100, 10), Silence(10));  // its tag is gone
}

TEST_F(LoopbackRingTest, NegativeAndFractionalSampleTimes) {
  ring->Write(-10.7, Frames(-10, 20).data(), 20);  // truncated toward zero: starts at -10
  EXPECT_EQ(Read(*ring, -10, 20), Frames(-10, 20));
}

TEST_F(LoopbackRingTest, BlocksLargerThanTheRingAndAcrossItsEnd) {
  const std::uint32_t n = 3000;
  ring->Write(47000, Frames(47000, n).data(), n);  // wraps
  EXPECT_EQ(Read(*ring, 47000, n), Frames(47000, n));
  // A read larger than the ring serves only what its tags still hold.
  ring->Write(200000, Frames(200000, 100).data(), 100);
  const auto out = Read(*ring, 200000 - 60000, 60100);
  EXPECT_EQ(std::vector<float>(out.end() - 200, out.end()), Frames(200000, 100));
  EXPECT_EQ(std::vector<float>(out.begin(), out.begin() + 200), Silence(100));
}

TEST_F(LoopbackRingTest, EmptyReadTouchesNothingAndResetForgetsEverything) {
  ring->Write(0, Frames(0, 64).data(), 64);
  std::vector<float> none;
  ring->Read(0, none.data(), 0);
  ring->Reset();
  EXPECT_EQ(ring->highWaterMark, 0);
  EXPECT_EQ(Read(*ring, 0, 64), Silence(64));
}

}  // namespace
}  // namespace quor

namespace quor {
namespace {

// The ring's rules frame by frame, with nothing skipped: what the ring must match.
struct ReferenceRing {
  std::vector<float> samples = std::vector<float>(LoopbackRing::kFrames * 2, 0.0F);
  std::vector<std::int64_t> tags = std::vector<std::int64_t>(LoopbackRing::kFrames, 0);
  std::int64_t highWaterMark = 0;
  bool served = false;
  std::int64_t requestStart = 0, servedStart = 0;
  std::uint32_t requestCount = 0;

  static std::size_t Slot(std::int64_t t) {
    return std::size_t(((t % LoopbackRing::kFrames) + LoopbackRing::kFrames) %
                       LoopbackRing::kFrames);
  }
  void Write(std::int64_t t0, const float* in, std::uint32_t n) {
    for (std::int64_t i = 0; i < n; ++i) {
      const std::size_t s = Slot(t0 + i);
      if (tags[s] != t0 + i) {
        samples[2 * s] = samples[2 * s + 1] = 0;
        tags[s] = t0 + i;
      }
      samples[2 * s] += in[2 * i];
      samples[2 * s + 1] += in[2 * i + 1];
    }
    highWaterMark = std::max(highWaterMark, t0 + std::int64_t(n));
  }
  void Read(std::int64_t t0, float* out, std::uint32_t n) {
    if (n == 0) return;
    if (!(served && t0 == requestStart && n == requestCount)) {
      if (served) {
        for (std::int64_t i = 0; i < requestCount; ++i) {
          const std::size_t s = Slot(servedStart + i);
          if (tags[s] == servedStart + i) samples[2 * s] = samples[2 * s + 1] = 0;
        }
      }
      const std::int64_t end = t0 + n;
      servedStart = (highWaterMark < end && end - highWaterMark <= 4096) ? highWaterMark - n : t0;
      requestStart = t0;
      requestCount = n;
      served = true;
    }
    for (std::int64_t i = 0; i < n; ++i) {
      const std::size_t s = Slot(servedStart + i);
      const bool match = tags[s] == servedStart + i;
      out[2 * i] = match ? samples[2 * s] : 0.0F;
      out[2 * i + 1] = match ? samples[2 * s + 1] : 0.0F;
    }
  }
};

// Random writers and readers, jumps back and forth, long blocks and resets, against the
// reference; the cases that matter must all come up.
TEST(LoopbackRingModel, MatchesTheFrameByFrameRules) {
  auto ring = std::make_unique<LoopbackRing>();
  auto reference = std::make_unique<ReferenceRing>();
  std::mt19937_64 random(20);
  std::int64_t clock = 0;
  int writes = 0, reads = 0, sameCycle = 0, jumps = 0, resets = 0, heard = 0;
  for (int step = 0; step < 20000; ++step) {
    const int what = int(random() % 100);
    if (what < 3) {
      ring->Reset();
      *reference = ReferenceRing{};
      clock = 0;
      ++resets;
      continue;
    }
    if (what < 8) {
      // Jumps: back a little, back or ahead by about a second, far ahead.
      const std::int64_t jump[] = {-700, -48000, 48000 + 13, 200000, -47999};
      clock += jump[random() % 5];
      ++jumps;
    }
    const bool large = random() % 50 == 0;
    const auto n = std::uint32_t(large ? 40000 + random() % 20000 : 1 + random() % 1500);
    if (what < 55) {
      std::vector<float> block(std::size_t(n) * 2);
      for (auto& v : block) v = float(int(random() % 2001) - 1000) / 1024.0F;
      // Sometimes a second writer of the same times, sometimes a late one.
      const std::int64_t at = clock - std::int64_t(random() % 3 == 0 ? random() % 3000 : 0);
      ring->Write(double(at), block.data(), n);
      reference->Write(at, block.data(), n);
      if (random() % 2 == 0) clock += n;
      ++writes;
    } else {
      const std::int64_t at = clock - std::int64_t(random() % 4000);
      const int readers = 1 + int(random() % 3);
      for (int r = 0; r < readers; ++r) {
        std::vector<float> got(std::size_t(n) * 2), want(std::size_t(n) * 2);
        ring->Read(double(at), got.data(), n);
        reference->Read(at, want.data(), n);
        ASSERT_EQ(got, want) << "step " << step;
        if (r > 0) ++sameCycle;
        for (float v : want) heard += v != 0 ? 1 : 0;
      }
      ++reads;
    }
  }
  EXPECT_GT(writes, 5000);
  EXPECT_GT(reads, 5000);
  EXPECT_GT(sameCycle, 3000);
  EXPECT_GT(jumps, 500);
  EXPECT_GT(resets, 200);
  EXPECT_GT(heard, 100000);
}

}  // namespace
}  // namespace quor
