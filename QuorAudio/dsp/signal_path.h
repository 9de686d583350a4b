#pragma once

// The small pieces every 48 kHz signal path is built from. All are real-time safe.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "QuorAudio/dsp/float_buffer.h"
#include "QuorAudio/pcm/pcm_format.h"

namespace quor {

// Cuts a stream delivered in buffers of any length into exact blocks, calling process with each
// complete block on the appending thread. Nothing is dropped or padded: a partial block waits for
// the next append. Belongs to the one thread that appends to it.
class FrameBlocker {
 public:
  using Process = std::function<void(std::span<const float>)>;

  FrameBlocker(std::int64_t blockSize, Process process);

  void append(const float* samples, std::int64_t count);
  void reset() { filled_ = 0; }
  std::int64_t filled() const { return filled_; }

 private:
  FloatBuffer storage_;
  std::int64_t filled_ = 0;
  Process process_;
};

// The level of a block in dB, floored at -120; an absent pointer counts as silence.
float levelDb(const float* samples, std::int64_t count);

// Mono view of a float buffer list: the first buffer itself when it is already mono, otherwise the
// channel average written into destination. None when there is nothing to read or no room.
std::optional<std::span<const float>> downmixToMono(std::span<const AudioBufferView> buffers,
                                                    std::int64_t frames, float* destination,
                                                    std::int64_t capacity);

}  // namespace quor
