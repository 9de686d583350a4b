#pragma once

#include <cstddef>
#include <memory>

namespace quor {

// Mono float at an integer multiple of 16 kHz down to 16 kHz: one linear-phase low-pass FIR,
// evaluated only at the kept samples. Each output leaves as soon as the last input of its group
// arrives, so the only delay is the filter's own (a fixed half length, 2.5 ms). The history is
// contiguous and carries over from call to call: any split of a stream into buffers gives the
// same output, bit for bit. Everything is allocated at creation; process allocates nothing.
class FirDecimator {
 public:
  // Flat within 0.01 dB up to the pass band's edge (-0.2 dB at 7 kHz), at least 90 dB down from
  // the stop band's edge up; the windowed sinc is cut off halfway between.
  static constexpr double passbandEdge = 6760.0;
  static constexpr double stopbandEdge = 8000.0;
  static constexpr double outputSampleRate = 16000.0;

  // factor is the input rate over 16 kHz (2 or more); null when out of memory or out of range.
  static std::unique_ptr<FirDecimator> create(int factor, std::size_t maxInputFrames);
  FirDecimator(const FirDecimator&) = delete;
  FirDecimator& operator=(const FirDecimator&) = delete;

  // Where the next call's input may be written in place (maxInputFrames samples), saving a copy.
  float* inputArea() { return history_.get() + filled_; }
  // Takes frames (at most maxInputFrames) samples, either from input or, when input is null, from
  // inputArea(). Writes one output per completed group of factor inputs and returns their count,
  // at most ceil(frames / factor).
  std::size_t process(const float* input, std::size_t frames, float* out);

  int factor() const { return factor_; }
  std::size_t taps() const { return taps_; }
  // Group delay in input samples.
  std::size_t delay() const { return delay_; }

 private:
  FirDecimator() = default;

  int factor_ = 2;
  std::size_t taps_ = 0;  // padded to whole lanes with leading zero coefficients
  std::size_t delay_ = 0;
  std::size_t maxInputFrames_ = 0;
  std::size_t filled_ = 0;  // valid history samples; the next window starts at 0
  std::unique_ptr<float[]> coefficients_;
  std::unique_ptr<float[]> history_;
};

}  // namespace quor
