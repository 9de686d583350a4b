#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace quor {

enum class PcmSampleType { float32, int16, int32 };

// What a device buffer holds. Planar buffers carry one channel each; an interleaved buffer carries
// all of them.
struct PcmFormat {
  double sampleRate = 0;
  int channels = 0;
  PcmSampleType sampleType = PcmSampleType::float32;
  bool interleaved = false;

  int bytesPerSample() const { return sampleType == PcmSampleType::int16 ? 2 : 4; }
  bool operator==(const PcmFormat&) const = default;
};

// One buffer of a buffer list: its data, the number of interleaved channels in it and its size.
struct AudioBufferView {
  const void* data = nullptr;
  std::uint32_t channels = 1;
  std::uint32_t byteSize = 0;
};

// A device buffer list with its frame count.
struct PcmBufferList {
  std::span<const AudioBufferView> buffers;
  std::uint32_t frames = 0;
};

}  // namespace quor
