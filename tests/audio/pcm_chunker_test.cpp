#include "QuorAudio/pcm/pcm_chunker.h"

#include <vector>

#include <gtest/gtest.h>

namespace quor {
namespace {

struct Collected {
  std::vector<AudioChunk> chunks;
  PCMChunker::Emit sink() {
    return [this](AudioChunk chunk) { chunks.push_back(std::move(chunk)); };
  }
};

TEST(PCMChunker, CutsFixedChunksAndKeepsTheRest) {
  Collected out;
  PCMChunker chunker(1600, out.sink());
  std::vector<std::int16_t> samples(4000, 7);
  chunker.append(samples);
  ASSERT_EQ(out.chunks.size(), 2u);
  for (const auto& chunk : out.chunks) {
    EXPECT_EQ(chunk.pcm.size(), 3200);
    EXPECT_EQ(chunk.durationMs, 100);
  }
  EXPECT_EQ(chunker.filled(), 800);
  chunker.append(std::vector<std::int16_t>(800, 7));
  EXPECT_EQ(out.chunks.size(), 3u);
  EXPECT_EQ(chunker.filled(), 0);
}

TEST(PCMChunker, LevelIsTheRmsOfTheChunkInFullScale) {
  struct Case {
    std::int16_t sample;
    float rms;
  };
  for (const auto& c : {Case{0, 0.0f}, Case{16384, 0.5f}, Case{-32768, 1.0f}, Case{-16384, 0.5f}}) {
    Collected out;
    PCMChunker chunker(1600, out.sink());
    chunker.append(std::vector<std::int16_t>(1600, c.sample));
    ASSERT_EQ(out.chunks.size(), 1u);
    EXPECT_EQ(out.chunks[0].rms, c.rms) << c.sample;
  }
  // Mixed samples: sqrt((3^2 + 4^2) / 2) / 32768, rounded once from double to float.
  Collected out;
  PCMChunker chunker(2, out.sink());
  chunker.append(std::vector<std::int16_t>{3, 4});
  EXPECT_EQ(out.chunks[0].rms, static_cast<float>(std::sqrt(12.5) / 32768.0));
}

TEST(PCMChunker, BytesAreLittleEndianInOrder) {
  Collected out;
  PCMChunker chunker(3, out.sink());
  chunker.append(std::vector<std::int16_t>{1, -1, 0x1234});
  ASSERT_EQ(out.chunks.size(), 1u);
  EXPECT_EQ(out.chunks[0].pcm, QByteArray::fromHex("0100ffff3412"));
}

TEST(PCMChunker, DurationIsTruncatedMilliseconds) {
  struct Case {
    std::int64_t samples;
    int durationMs;
  };
  for (const auto& c : {Case{100, 6}, Case{1600, 100}, Case{1, 0}, Case{17, 1}}) {
    Collected out;
    PCMChunker chunker(c.samples, out.sink());
    chunker.append(std::vector<std::int16_t>(static_cast<std::size_t>(c.samples), 1));
    ASSERT_EQ(out.chunks.size(), 1u);
    EXPECT_EQ(out.chunks[0].durationMs, c.durationMs) << c.samples;
  }
}

TEST(PCMChunker, ResetDropsThePartialChunkAndItsLevel) {
  Collected out;
  PCMChunker chunker(1600, out.sink());
  chunker.append(std::vector<std::int16_t>(800, 32767));
  chunker.reset();
  EXPECT_TRUE(out.chunks.empty());
  chunker.append(std::vector<std::int16_t>(1600, 0));
  ASSERT_EQ(out.chunks.size(), 1u);
  EXPECT_EQ(out.chunks[0].rms, 0.0f);
}

TEST(PCMChunker, EmptyViewChangesNothing) {
  Collected out;
  PCMChunker chunker(4, out.sink());
  chunker.append(std::vector<std::int16_t>{5});
  chunker.append({});
  chunker.append(std::span<const std::int16_t>(static_cast<const std::int16_t*>(nullptr), 0));
  EXPECT_EQ(chunker.filled(), 1);
  EXPECT_TRUE(out.chunks.empty());
}

TEST(PCMChunkerDeathTest, RefusesAChunkSizeOfZeroOrLess) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(PCMChunker(0, [](AudioChunk) {}), "samplesPerChunk");
  EXPECT_DEATH(PCMChunker(-1600, [](AudioChunk) {}), "samplesPerChunk");
}

}  // namespace
}  // namespace quor
