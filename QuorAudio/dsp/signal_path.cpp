/*
 * Regroups samples into fixed blocks, measures block level and averages channels to mono. Only the
 * blocker keeps state between calls, its partly filled block; the other two work purely on what
 * they are passed.
 */
#include "QuorAudio/dsp/signal_path.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quor {

FrameBlocker::FrameBlocker(std::int64_t blockSize, Process process)
    : storage_(blockSize), process_(std::move(process)) {}

void FrameBlocker::append(const float* samples, std::int64_t count) {
  if (samples == nullptr) return;
  const auto blockSize = storage_.count();
  std::int64_t offset = 0;
  while (offset < count) {
    const auto n = std::min(count - offset, blockSize - filled_);
    std::copy_n(samples + offset, n, storage_.data() + filled_);
    filled_ += n;
    offset += n;
    if (filled_ == blockSize) {
      // Cleared before the callback, so filled() reads 0 inside it. The span points into storage_,
      // which later samples overwrite, so a callback must copy what it keeps. From empty, 1000
      // samples in blocks of 480 give two calls and leave 40.
      filled_ = 0;
      process_(storage_.span());
    }
  }
}

float levelDb(const float* samples, std::int64_t count) {
  if (count <= 0) return -120.0f;
  float sum = 0.0f;
  if (samples != nullptr) {
    for (std::int64_t i = 0; i < count; ++i) sum += samples[i] * samples[i];
  }
  const float rms = std::sqrt(sum / static_cast<float>(count));
  // The floor keeps log10 away from zero: 20 * -6 gives -120.
  const float level = 20.0f * std::log10(std::max(rms, 0.000001f));
  // NaN or infinite samples end up here and read as 0 dB.
  return std::isfinite(level) ? level : 0.0f;
}

std::optional<std::span<const float>> downmixToMono(std::span<const AudioBufferView> buffers,
                                                    std::int64_t frames, float* destination,
                                                    std::int64_t capacity) {
  if (frames < 1 || buffers.empty() || buffers[0].data == nullptr) return std::nullopt;
  const bool planar = buffers.size() >= 2;
  const auto channels =
      planar ? static_cast<std::int64_t>(buffers.size()) : std::int64_t{buffers[0].channels};
  const auto* first = static_cast<const float*>(buffers[0].data);
  // Mono input is not copied: the view lasts only as long as the caller's buffer.
  if (channels < 2) return std::span<const float>(first, static_cast<std::size_t>(frames));
  if (destination == nullptr || capacity < frames) return std::nullopt;
  const auto divisor = static_cast<float>(channels);
  for (std::int64_t i = 0; i < frames; ++i) {
    float sum = 0.0f;
    if (planar) {
      for (const auto& buffer : buffers) {
        // A null channel adds nothing but still counts in the divisor, so 0.8 beside it averages
        // to 0.4.
        if (buffer.data != nullptr) sum += static_cast<const float*>(buffer.data)[i];
      }
    } else {
      for (std::int64_t c = 0; c < channels; ++c) sum += first[i * channels + c];
    }
    destination[i] = sum / divisor;
  }
  return std::span<const float>(destination, static_cast<std::size_t>(frames));
}

}  // namespace quor
