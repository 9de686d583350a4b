#include "QuorAudio/pcm/mono_resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>
#include <numbers>

namespace quor {

namespace {
constexpr const char* kNoFrames = "the input has no frames to resample";
constexpr const char* kCannotResample = "the input cannot be resampled to 48 kHz";
constexpr std::int64_t kHeadroomFrames = 64;
// Zero crossings of the sinc on each side, and table entries per input sample. 16 crossings with a
// Blackman window keep images and aliases below about -70 dB.
constexpr int kZeroCrossings = 16;
constexpr int kTableResolution = 512;
// Leaves a little transition band below the lower Nyquist frequency.
constexpr double kPassband = 0.95;

DspError configuration(const char* message) { return DspError::configuration(message); }

template <class T>
std::unique_ptr<T[]> allocate(std::int64_t count) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[static_cast<std::size_t>(count)]());
}
}  // namespace

std::expected<std::unique_ptr<MonoResampler>, DspError> MonoResampler::create(
    std::int64_t maxInputFrames, double inputSampleRate) {
  if (!(inputSampleRate > 0) || maxInputFrames <= 0) {
    return std::unexpected(configuration(kNoFrames));
  }
  // Rates far outside what any device runs at would make the kernel or the buffers absurd.
  if (!std::isfinite(inputSampleRate) || inputSampleRate < 1000 || inputSampleRate > 768000 ||
      maxInputFrames > std::numeric_limits<std::uint32_t>::max()) {
    return std::unexpected(configuration(kCannotResample));
  }
  std::unique_ptr<MonoResampler> r(new (std::nothrow) MonoResampler());
  if (!r) return std::unexpected(configuration(kCannotResample));

  r->step_ = inputSampleRate / outputSampleRate;
  r->passThrough_ = inputSampleRate == outputSampleRate;
  r->cutoff_ = kPassband * std::min(1.0, outputSampleRate / inputSampleRate);
  r->halfTaps_ = static_cast<int>(std::ceil(kZeroCrossings / r->cutoff_));
  r->outputCapacity_ = static_cast<std::int64_t>(std::ceil(static_cast<double>(maxInputFrames) *
                                                           outputSampleRate / inputSampleRate)) +
                       kHeadroomFrames;
  r->historyCapacity_ = maxInputFrames + 2 * static_cast<std::int64_t>(r->halfTaps_) + 4;
  r->tableLength_ = static_cast<std::int64_t>(r->halfTaps_) * kTableResolution + 2;
  r->output_ = allocate<float>(r->outputCapacity_);
  r->history_ = allocate<float>(r->historyCapacity_);
  r->table_ = allocate<float>(r->tableLength_);
  if (!r->output_ || !r->history_ || !r->table_)
    return std::unexpected(configuration(kCannotResample));

  const double halfWidth = r->halfTaps_;
  for (std::int64_t j = 0; j < r->tableLength_; ++j) {
    const double x = static_cast<double>(j) / kTableResolution;
    if (x >= halfWidth) {
      r->table_[j] = 0.0f;
      continue;
    }
    const double t = r->cutoff_ * x * std::numbers::pi;
    const double sinc = x == 0 ? 1.0 : std::sin(t) / t;
    const double phase = std::numbers::pi * x / halfWidth;
    const double window = 0.42 + 0.5 * std::cos(phase) + 0.08 * std::cos(2 * phase);
    r->table_[j] = static_cast<float>(r->cutoff_ * sinc * window);
  }
  // The first outputs look back into silence rather than into nothing.
  r->historyLength_ = r->halfTaps_;
  r->position_ = r->halfTaps_;
  return r;
}

std::span<const float> MonoResampler::resample(const float* samples, std::int64_t frames) {
  if (samples == nullptr || !output_) return {};
  if (frames < 0 || frames > std::numeric_limits<std::uint32_t>::max()) {
    std::fprintf(stderr, "MonoResampler: frame count %lld out of range\n",
                 static_cast<long long>(frames));
    std::abort();
  }
  if (passThrough_) {
    const auto n = std::min(frames, outputCapacity_);
    std::copy_n(samples, n, output_.get());
    return {output_.get(), static_cast<std::size_t>(n)};
  }

  const auto n = std::min(frames, historyCapacity_ - historyLength_);
  std::copy_n(samples, n, history_.get() + historyLength_);
  historyLength_ += n;

  std::int64_t produced = 0;
  while (produced < outputCapacity_) {
    const auto centre = static_cast<std::int64_t>(std::floor(position_));
    if (centre + halfTaps_ >= historyLength_) break;
    // The taps sit at whole-sample distances from the output, so both sides share one
    // interpolation weight: tap j after the centre reads the table at j*L - f, tap j at or before
    // it at j*L + f, with f the fraction in table steps.
    const double f = (position_ - static_cast<double>(centre)) * kTableResolution;
    const auto fi = static_cast<std::int64_t>(f);
    const auto ahead = static_cast<float>(f - static_cast<double>(fi));
    const float* x = history_.get() + centre;
    const float* t = table_.get();
    float sum = 0.0f;
    for (std::int64_t j = 0; j < halfTaps_; ++j) {
      const auto at = j * kTableResolution + fi;  // distance j + fraction behind
      sum += x[-j] * (t[at] + (t[at + 1] - t[at]) * ahead);
    }
    for (std::int64_t j = 1; j <= halfTaps_; ++j) {
      const auto at = j * kTableResolution - fi - 1;  // distance j - fraction ahead
      sum += x[j] * (t[at] + (t[at + 1] - t[at]) * (1.0f - ahead));
    }
    output_[produced++] = sum;
    position_ += step_;
  }

  // Keep only what later outputs still reach back to.
  const auto keepFrom = std::clamp<std::int64_t>(
      static_cast<std::int64_t>(std::floor(position_)) - halfTaps_ + 1, 0, historyLength_);
  std::copy(history_.get() + keepFrom, history_.get() + historyLength_, history_.get());
  historyLength_ -= keepFrom;
  position_ -= static_cast<double>(keepFrom);
  return {output_.get(), static_cast<std::size_t>(produced)};
}

}  // namespace quor
