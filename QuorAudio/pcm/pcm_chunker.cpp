/*
 * Collects samples in one fixed buffer and hands it to the callback whenever it fills: at 320
 * samples per chunk, an append of 500 emits once and leaves 180 waiting for the next append.
 */
#include "QuorAudio/pcm/pcm_chunker.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace quor {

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
    if (++filled_ == samplesPerChunk_) complete();
  }
}

void PCMChunker::reset() { filled_ = 0; }

void PCMChunker::complete() {
  // Cleared before the callback runs, so a callback that throws cannot leave the index one past
  // the storage.
  filled_ = 0;
  emit_(std::span<const std::int16_t>(storage_.get(), static_cast<std::size_t>(samplesPerChunk_)));
}

}  // namespace quor
