#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <span>

#include "QuorAudio/pcm/dsp_error.h"
#include "QuorAudio/pcm/pcm_format.h"

namespace quor {

// Mono float at a fixed input rate to mono float at 48 kHz: a windowed-sinc interpolator that
// keeps its history and fractional position from call to call, so consecutive buffers join
// seamlessly. Everything is allocated at creation; resample allocates nothing.
class MonoResampler {
 public:
  static constexpr double outputSampleRate = 48000.0;

  static std::expected<std::unique_ptr<MonoResampler>, DspError> create(std::int64_t maxInputFrames,
                                                                        double inputSampleRate);
  MonoResampler(const MonoResampler&) = delete;
  MonoResampler& operator=(const MonoResampler&) = delete;

  // Real-time safe. The result points into the output area and is valid until the next call; an
  // empty result means nothing was produced. Input beyond maxInputFrames per call is not kept.
  std::span<const float> resample(const float* samples, std::int64_t frames);

  std::int64_t outputCapacity() const { return outputCapacity_; }

 private:
  MonoResampler() = default;

  double step_ = 1;  // input samples per output sample
  bool passThrough_ = false;
  int halfTaps_ = 0;
  double cutoff_ = 1;
  std::int64_t outputCapacity_ = 0;
  std::int64_t historyCapacity_ = 0;
  std::int64_t historyLength_ = 0;
  double position_ = 0;  // of the next output sample, in history samples
  std::unique_ptr<float[]> output_;
  std::unique_ptr<float[]> history_;
  std::unique_ptr<float[]> table_;
  std::int64_t tableLength_ = 0;
};

}  // namespace quor
