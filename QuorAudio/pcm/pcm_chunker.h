#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "QuorAudio/pcm/pcm_format.h"

namespace quor {

// Cuts 16 kHz mono s16 samples into chunks of a fixed size. A partial chunk is never emitted.
//
// append runs on the audio path's own real-time thread: it stores samples in place and allocates
// nothing; each completed chunk is lent to onChunk for the length of the call.
class PCMChunker {
 public:
  using Emit = std::function<void(std::span<const std::int16_t>)>;

  // samplesPerChunk must be above 0; anything else stops the process.
  PCMChunker(std::int64_t samplesPerChunk, Emit onChunk);
  PCMChunker(const PCMChunker&) = delete;
  PCMChunker& operator=(const PCMChunker&) = delete;

  void append(std::span<const std::int16_t> samples);
  // Drops the partial chunk without emitting it.
  void reset();

  std::int64_t samplesPerChunk() const { return samplesPerChunk_; }
  std::int64_t filled() const { return filled_; }

 private:
  void complete();

  const std::int64_t samplesPerChunk_;
  const Emit emit_;
  std::unique_ptr<std::int16_t[]> storage_;
  std::int64_t filled_ = 0;
};

}  // namespace quor
