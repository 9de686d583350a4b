#include "QuorAudio/pcm/pcm_chunker.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quor {

namespace {
// The duration always assumes the speech service's rate, whatever produced the samples.
constexpr std::int64_t kChunkRate = 16000;
}  // namespace

PCMChunker::PCMChunker(std::int64_t samplesPerChunk, Emit onChunk)
    : samplesPerChunk_(samplesPerChunk), emit_(std::move(onChunk)) {
  if (samplesPerChunk <= 0) {
    std::fprintf(stderr, "PCMChunker: samplesPerChunk must be above 0, got %lld\n",
                 static_cast<long long>(samplesPerChunk));
    std::abort();
  }
  storage_ = std::make_unique<std::int16_t[]>(static_cast<std::size_t>(samplesPerChunk));
}

void PCMChunker::append(std::span<const std::int16_t> samples) {
  if (samples.data() == nullptr) return;
  for (const std::int16_t sample : samples) {
    storage_[filled_] = sample;
    sumOfSquares_ += static_cast<double>(sample) * static_cast<double>(sample);
    if (++filled_ == samplesPerChunk_) complete();
  }
}

void PCMChunker::reset() {
  filled_ = 0;
  sumOfSquares_ = 0;
}

void PCMChunker::complete() {
  AudioChunk chunk;
  chunk.pcm.resize(static_cast<qsizetype>(samplesPerChunk_ * 2));
  auto* bytes = reinterpret_cast<unsigned char*>(chunk.pcm.data());
  for (std::int64_t i = 0; i < samplesPerChunk_; ++i) {
    const auto bits = static_cast<std::uint16_t>(storage_[i]);
    bytes[2 * i] = static_cast<unsigned char>(bits & 0xFF);
    bytes[2 * i + 1] = static_cast<unsigned char>(bits >> 8);
  }
  chunk.durationMs = static_cast<int>(samplesPerChunk_ * 1000 / kChunkRate);
  chunk.rms = static_cast<float>(std::sqrt(sumOfSquares_ / static_cast<double>(samplesPerChunk_)) *
                                 (1.0 / 32768.0));
  filled_ = 0;
  sumOfSquares_ = 0;
  emit_(std::move(chunk));
}

}  // namespace quor
