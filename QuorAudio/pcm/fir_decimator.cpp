#include "QuorAudio/pcm/fir_decimator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <numbers>
#include <vector>

namespace quor {

namespace {
// Half the filter's length in time: the group delay.
constexpr double kDelaySeconds = 0.0025;
// Trades a little pass band (-0.2 dB at 7 kHz) for a stop band of 93 dB or more from 8 kHz up.
constexpr double kKaiserBeta = 9.7;
// Taps are padded to whole vectors with leading zero coefficients.
constexpr std::size_t kLanes = 4;
constexpr int kMaxFactor = 48;

double besselI0(double x) {
  double sum = 1;
  double term = 1;
  const double q = x * x / 4;
  for (int k = 1; k < 200 && term > sum * 1e-17; ++k) {
    term *= q / (static_cast<double>(k) * k);
    sum += term;
  }
  return sum;
}

// Four lanes of partial sums per output, written with vector types so that speed does not hang on
// what each optimisation level makes of plain loops. Every output gets the same operations in the
// same order, alone or four at a time (which shares each coefficient load), so where a window sits
// in memory or in a buffer never changes a bit of its result.
using Lanes = float __attribute__((vector_size(kLanes * sizeof(float))));

Lanes load(const float* p) {
  Lanes v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

float total(Lanes a) { return (a[0] + a[2]) + (a[1] + a[3]); }

float dot(const float* __restrict c, const float* __restrict x, std::size_t n) {
  Lanes a = {};
  for (std::size_t k = 0; k < n; k += kLanes) a += load(c + k) * load(x + k);
  return total(a);
}

// Four outputs whose windows start step samples apart.
void dot4(const float* __restrict c, const float* __restrict x, std::size_t n, std::size_t step,
          float* __restrict out) {
  Lanes a0 = {};
  Lanes a1 = {};
  Lanes a2 = {};
  Lanes a3 = {};
  const float* x1 = x + step;
  const float* x2 = x + 2 * step;
  const float* x3 = x + 3 * step;
  for (std::size_t k = 0; k < n; k += kLanes) {
    const Lanes ck = load(c + k);
    a0 += ck * load(x + k);
    a1 += ck * load(x1 + k);
    a2 += ck * load(x2 + k);
    a3 += ck * load(x3 + k);
  }
  out[0] = total(a0);
  out[1] = total(a1);
  out[2] = total(a2);
  out[3] = total(a3);
}
}  // namespace

std::unique_ptr<FirDecimator> FirDecimator::create(int factor, std::size_t maxInputFrames) {
  if (factor < 2 || factor > kMaxFactor || maxInputFrames == 0) return nullptr;
  std::unique_ptr<FirDecimator> d(new (std::nothrow) FirDecimator());
  if (!d) return nullptr;
  const double rate = outputSampleRate * factor;
  // Odd length, so the delay is a whole number of input samples.
  const auto half = static_cast<std::size_t>(std::lround(kDelaySeconds * rate));
  const std::size_t length = 2 * half + 1;
  d->factor_ = factor;
  d->delay_ = half;
  d->taps_ = (length + kLanes - 1) / kLanes * kLanes;
  d->maxInputFrames_ = maxInputFrames;
  d->coefficients_.reset(new (std::nothrow) float[d->taps_]());
  d->history_.reset(new (std::nothrow) float[d->taps_ - 1 + maxInputFrames]());
  if (!d->coefficients_ || !d->history_) return nullptr;

  // Windowed sinc cut off halfway through the transition band, normalised to unity at DC.
  const double cutoff = (passbandEdge + stopbandEdge) / 2 / rate;  // cycles per input sample
  std::vector<double> h(length);
  double sum = 0;
  const double i0Beta = besselI0(kKaiserBeta);
  for (std::size_t n = 0; n < length; ++n) {
    const double t = static_cast<double>(n) - static_cast<double>(half);
    const double r = t / static_cast<double>(half);
    const double window = besselI0(kKaiserBeta * std::sqrt(std::max(0.0, 1 - r * r))) / i0Beta;
    const double x = 2 * std::numbers::pi * cutoff * t;
    h[n] = (t == 0 ? 2 * cutoff : std::sin(x) / (std::numbers::pi * t)) * window;
    sum += h[n];
  }
  const std::size_t lead = d->taps_ - length;
  for (std::size_t n = 0; n < length; ++n) {
    d->coefficients_[lead + n] = static_cast<float>(h[n] / sum);
  }
  // Silence before the first input; the first output completes with the first group.
  d->filled_ = d->taps_ - static_cast<std::size_t>(factor);
  return d;
}

std::size_t FirDecimator::process(const float* input, std::size_t frames, float* out) {
  frames = std::min(frames, maxInputFrames_);
  float* history = history_.get();
  if (input != nullptr && input != history + filled_) {
    std::memcpy(history + filled_, input, frames * sizeof(float));
  }
  filled_ += frames;
  const auto step = static_cast<std::size_t>(factor_);
  std::size_t produced = 0;
  std::size_t start = 0;
  for (; start + 3 * step + taps_ <= filled_; start += 4 * step, produced += 4) {
    dot4(coefficients_.get(), history + start, taps_, step, out + produced);
  }
  for (; start + taps_ <= filled_; start += step) {
    out[produced++] = dot(coefficients_.get(), history + start, taps_);
  }
  // Keep what the next windows still reach back to at the front.
  std::memmove(history, history + start, (filled_ - start) * sizeof(float));
  filled_ -= start;
  return produced;
}

}  // namespace quor
