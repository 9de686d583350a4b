/*
 * Pins the results of three signal-path primitives: cutting a stream into fixed blocks, measuring
 * a level in decibels and folding channels to mono. The inputs are small enough to work out by
 * hand, and null, empty, NaN and undersized inputs have defined results too.
 */
#include "QuorAudio/dsp/signal_path.h"

#include <cmath>
#include <numeric>
#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

TEST(FrameBlocker, CutsExactBlocksAndKeepsThePartialOne) {
  std::vector<std::vector<float>> blocks;
  FrameBlocker blocker(480, [&blocks](std::span<const float> block) {
    // Copied, because the span does not own the samples it shows.
    blocks.emplace_back(block.begin(), block.end());
  });
  std::vector<float> samples(1440);
  // Each sample equals its index, so a lost, repeated or reordered one breaks the comparison
  // below.
  std::iota(samples.begin(), samples.end(), 0.0f);
  blocker.append(samples.data(), 1000);
  // 1000 is two blocks of 480 with 40 left over; the next 440 complete the third.
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocker.filled(), 40);
  blocker.append(samples.data() + 1000, 440);
  ASSERT_EQ(blocks.size(), 3u);
  EXPECT_EQ(blocker.filled(), 0);
  for (std::size_t b = 0; b < 3; ++b) {
    EXPECT_EQ(blocks[b],
              std::vector<float>(samples.begin() + 480 * b, samples.begin() + 480 * (b + 1)));
  }
  blocker.append(samples.data(), 100);
  blocker.reset();
  blocker.append(samples.data(), 480);
  ASSERT_EQ(blocks.size(), 4u);
  EXPECT_EQ(blocks[3][0], 0.0f);
}

TEST(LevelDb, MeasuresRmsInDecibelsWithAFloor) {
  const std::vector<float> zeros(480, 0.0f);
  std::vector<float> square(480);
  // Alternating signs average to zero but have an RMS of 1, which is 0 dB.
  for (std::size_t i = 0; i < square.size(); ++i) square[i] = i % 2 ? 1.0f : -1.0f;
  const std::vector<float> half(480, 0.5f);
  const std::vector<float> nan(4, std::nanf(""));
  // The logarithm of zero is minus infinity, so silence is held at -120 dB. A null pointer and a
  // zero count report the same floor.
  EXPECT_EQ(levelDb(zeros.data(), 480), -120.0f);
  EXPECT_EQ(levelDb(square.data(), 480), 0.0f);
  EXPECT_NEAR(levelDb(half.data(), 480), -6.0206f, 1e-4f);
  EXPECT_EQ(levelDb(nullptr, 480), -120.0f);
  EXPECT_EQ(levelDb(half.data(), 0), -120.0f);
  // NaN reads as full scale, not as silence.
  EXPECT_EQ(levelDb(nan.data(), 4), 0.0f);
}

TEST(DownmixToMono, AveragesChannelsOrPassesMonoThrough) {
  std::vector<float> destination(8, 9.0f);
  const std::vector<float> interleaved = {0.5f, -0.5f, 0.5f, -0.5f, 1.0f, 0.0f};
  // The last field is a size in bytes: six floats are 24 bytes, or three stereo frames.
  const AudioBufferView stereo[] = {{interleaved.data(), 2, 24}};
  auto mixed = downmixToMono(stereo, 3, destination.data(), 8);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(std::vector<float>(mixed->begin(), mixed->end()), (std::vector<float>{0, 0, 0.5f}));

  const std::vector<float> mono = {0.1f, 0.2f};
  const AudioBufferView single[] = {{mono.data(), 1, 8}};
  // A single mono buffer is handed back as it is, so a destination of no capacity is enough and
  // the result points into the caller's input.
  auto same = downmixToMono(single, 2, destination.data(), 0);
  ASSERT_TRUE(same);
  EXPECT_EQ(same->data(), mono.data());

  const std::vector<float> a = {0.3f, 0.6f};
  const std::vector<float> b = {0.3f, 0.0f};
  // The buffer without data still counts as a channel: (0.3 + 0.3 + 0) / 3 and (0.6 + 0 + 0) / 3
  // both give 0.2.
  const AudioBufferView planar[] = {{a.data(), 1, 8}, {b.data(), 1, 8}, {nullptr, 1, 0}};
  auto three = downmixToMono(planar, 2, destination.data(), 8);
  ASSERT_TRUE(three);
  EXPECT_FLOAT_EQ((*three)[0], 0.2f);
  EXPECT_FLOAT_EQ((*three)[1], 0.2f);

  // No result when the destination holds fewer than the three frames, when there are no frames,
  // when there are no buffers, or when the only buffer is empty.
  EXPECT_FALSE(downmixToMono(stereo, 3, destination.data(), 2));
  EXPECT_FALSE(downmixToMono(stereo, 0, destination.data(), 8));
  EXPECT_FALSE(downmixToMono({}, 3, destination.data(), 8));
  const AudioBufferView empty[] = {{nullptr, 2, 0}};
  EXPECT_FALSE(downmixToMono(empty, 3, destination.data(), 8));
}

}  // namespace
}  // namespace quor
