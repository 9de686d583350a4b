// The loopback ring on its own: tags, additive writes, the reader-ahead rule, and that a frame
// is served in one cycle only (to every reader of that cycle).

#include "plugin/loopback_ring.h"

#include <gtest/gtest.h>

#include <memory>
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
