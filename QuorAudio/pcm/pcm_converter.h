#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "QuorAudio/pcm/pcm_format.h"
#include "core/session/audio_source.h"

struct soxr;

namespace quor {

// Turns device buffers of one fixed format (any rate, any channel count, interleaved or planar,
// float or integer) into 16 kHz mono s16. The resampling state carries over from buffer to buffer,
// so consecutive buffers join without a gap or a click; nothing is flushed between them.
class PCMConverter {
 public:
  static constexpr double outputSampleRate = 16000.0;

  static std::expected<std::unique_ptr<PCMConverter>, AudioError> create(
      const PcmFormat& inputFormat, std::uint32_t maxInputFrames);
  ~PCMConverter();
  PCMConverter(const PCMConverter&) = delete;
  PCMConverter& operator=(const PCMConverter&) = delete;

  // Real-time safe. The view points into the converter's output area and is valid until the next
  // convert on this converter.
  std::expected<std::span<const std::int16_t>, AudioError> convert(const PcmBufferList& buffer);

  std::uint32_t outputCapacity() const { return outputCapacity_; }
  const PcmFormat& inputFormat() const { return format_; }

 private:
  PCMConverter(const PcmFormat& format, std::uint32_t maxInputFrames, std::uint32_t capacity);
  void prime();
  bool mixToMono(const PcmBufferList& buffer);

  PcmFormat format_;
  std::uint32_t maxInputFrames_;
  std::uint32_t outputCapacity_;
  soxr* resampler_ = nullptr;  // none when the input already runs at 16 kHz
  std::unique_ptr<float[]> mono_;
  std::unique_ptr<float[]> resampled_;
  std::unique_ptr<std::int16_t[]> output_;
};

// float -> s16 for the speech service.
std::int16_t floatToS16(float sample);

}  // namespace quor
