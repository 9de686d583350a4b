/*
 * Appends runs of 16-bit samples to PCMChunker and records the fixed-size chunks it hands to its
 * callback. Samples that do not fill a chunk stay inside, counted by filled(), until a later
 * append completes them or reset() drops them.
 */
#include "QuorAudio/pcm/pcm_chunker.h"

#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

using Samples = std::vector<std::int16_t>;

struct Collected {
  std::vector<Samples> chunks;
  // The callback copies each span into a vector of its own. It captures this, so the Collected
  // object must stay in place and outlive the chunker.
  PCMChunker::Emit sink() {
    return [this](std::span<const std::int16_t> chunk) {
      chunks.emplace_back(chunk.begin(), chunk.end());
    };
  }
};

TEST(PCMChunker, CutsFixedChunksAndKeepsTheRest) {
  Collected out;
  PCMChunker chunker(1600, out.sink());
  // 4000 samples make two chunks of 1600 and leave 800, which the next append of 800 completes.
  chunker.append(Samples(4000, 7));
  ASSERT_EQ(out.chunks.size(), 2u);
  for (const auto& chunk : out.chunks) EXPECT_EQ(chunk, Samples(1600, 7));
  EXPECT_EQ(chunker.filled(), 800);
  chunker.append(Samples(800, 7));
  EXPECT_EQ(out.chunks.size(), 3u);
  EXPECT_EQ(chunker.filled(), 0);
}

TEST(PCMChunker, SamplesKeepTheirOrderAcrossAppends) {
  Collected out;
  PCMChunker chunker(3, out.sink());
  chunker.append(Samples{1, -1});
  // The cut falls inside this append: its first sample completes the first chunk, and 4 and 5 open
  // the second.
  chunker.append(Samples{0x1234, 4, 5});
  chunker.append(Samples{-32768});
  ASSERT_EQ(out.chunks.size(), 2u);
  EXPECT_EQ(out.chunks[0], (Samples{1, -1, 0x1234}));
  EXPECT_EQ(out.chunks[1], (Samples{4, 5, -32768}));
}

TEST(PCMChunker, ResetDropsThePartialChunk) {
  Collected out;
  PCMChunker chunker(1600, out.sink());
  chunker.append(Samples(800, 32767));
  chunker.reset();
  EXPECT_TRUE(out.chunks.empty());
  chunker.append(Samples(1600, 0));
  ASSERT_EQ(out.chunks.size(), 1u);
  EXPECT_EQ(out.chunks[0], Samples(1600, 0));
}

TEST(PCMChunker, EmptyViewChangesNothing) {
  Collected out;
  PCMChunker chunker(4, out.sink());
  chunker.append(Samples{5});
  chunker.append({});
  chunker.append(std::span<const std::int16_t>(static_cast<const std::int16_t*>(nullptr), 0));
  EXPECT_EQ(chunker.filled(), 1);
  EXPECT_TRUE(out.chunks.empty());
}

TEST(PCMChunkerDeathTest, RefusesAChunkSizeOfZeroOrLess) {
  // The threadsafe style runs the dying statement in a freshly started copy of the test program
  // instead of directly after a fork.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(PCMChunker(0, [](std::span<const std::int16_t>) {}), "samplesPerChunk");
  EXPECT_DEATH(PCMChunker(-1600, [](std::span<const std::int16_t>) {}), "samplesPerChunk");
}

}  // namespace
}  // namespace quor
