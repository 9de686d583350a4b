#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>

#include "QuorAudio/pcm/dsp_error.h"
#include "QuorAudio/pcm/fir_decimator.h"
#include "QuorAudio/pcm/pcm_format.h"

struct soxr;

namespace quor {

// Turns device buffers of one fixed format (any rate, any channel count, interleaved or planar,
// float or integer) into 16 kHz mono s16. The resampling state carries over from buffer to buffer,
// so consecutive buffers join without a gap or a click; nothing is flushed between them.
//
// Rates that are a whole multiple of 16 kHz (48 kHz above all) go through a FIR decimator with a
// short fixed delay that releases every output as soon as its input is there; soxr serves every
// other rate. Either way nothing of the input is lost: output that does not fit one call's area
// comes out with the next.
class PCMConverter {
 public:
  static constexpr double outputSampleRate = 16000.0;

  static std::expected<std::unique_ptr<PCMConverter>, DspError> create(
      const PcmFormat& inputFormat, std::uint32_t maxInputFrames);
  ~PCMConverter();
  PCMConverter(const PCMConverter&) = delete;
  PCMConverter& operator=(const PCMConverter&) = delete;

  // Real-time safe. The view points into the converter's output area and is valid until the next
  // convert on this converter.
  std::expected<std::span<const std::int16_t>, DspError> convert(const PcmBufferList& buffer);

  std::uint32_t outputCapacity() const { return outputCapacity_; }
  const PcmFormat& inputFormat() const { return format_; }

 private:
  PCMConverter(const PcmFormat& format, std::uint32_t maxInputFrames, std::uint32_t capacity);
  bool prime();
  bool mixToMono(const PcmBufferList& buffer, float* mono) const;
  // Hands soxr the pending input plus the frames just mixed behind it; returns the output count,
  // or nothing on a soxr error.
  std::optional<std::size_t> resample(std::size_t frames);

  PcmFormat format_;
  std::uint32_t maxInputFrames_;
  std::uint32_t outputCapacity_;
  soxr* resampler_ = nullptr;  // for rates that are not a whole multiple of 16 kHz
  std::unique_ptr<FirDecimator> decimator_;
  // soxr's input: what it has not taken yet, then the current buffer (2 x maxInputFrames).
  std::unique_ptr<float[]> mono_;
  std::size_t pendingFrames_ = 0;
  std::unique_ptr<float[]> resampled_;
  std::unique_ptr<std::int16_t[]> output_;
};

// float -> s16 for the speech service.
std::int16_t floatToS16(float sample);

}  // namespace quor
