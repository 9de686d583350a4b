/*
 * Generates the echo sweep's synthetic material: two kinds of far-end signal, a room impulse
 * response and a resampler that imitates a drifting clock. The two signal generators and the room
 * each seed their own random engine, so a case depends on its arguments and no state is shared
 * between calls. The signals are built at arbitrary relative levels and brought to the requested
 * level at the end, while the room is normalised to unit energy instead. The resampler is
 * deterministic and works on any signal given to it.
 */
#include "bench/audio-echo/sweep_signals.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

#include "bench/audio-echo/echo_room.h"

namespace quor::echobench {

namespace {

constexpr double kTwoPi = 2 * std::numbers::pi;

// Applies one gain to the whole signal, keeping its dynamics: from -20 dB to -26 dB the gain is
// 10^(-0.3), about 0.5. Nothing is clipped, so peaks may pass 1.0 at high levels.
void scaleTo(std::vector<float>& signal, double levelDb) {
  const double now = activeLevelDb(signal);
  const auto gain = static_cast<float>(std::pow(10.0, (levelDb - now) / 20.0));
  for (auto& s : signal) s *= gain;
}

// One-pole low-pass coefficient for a corner at hz.
double onePole(double hz) { return 1.0 - std::exp(-kTwoPi * hz / kRate); }

}  // namespace

std::vector<float> music(double seconds, bool percussion, unsigned seed, double levelDb) {
  const auto length = static_cast<std::size_t>(seconds * kRate);
  std::vector<double> out(length, 0.0);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // Chords from a scale around A3, each held 1.5-3 s and released over 0.4 s into the next.
  constexpr int kScale[] = {0, 2, 4, 5, 7, 9, 11};
  double at = 0;
  while (at < seconds) {
    const double hold = 1.5 + 1.5 * unit(random);
    const int root = kScale[random() % 7];
    // A major triad plus a fourth voice, either the octave or the third above it.
    const int notes[] = {root, root + 4, root + 7, root + 12 + (random() % 2 ? 0 : 4)};
    for (const int note : notes) {
      // Note 5 is 220 Hz and note 0 about 165 Hz. The highest possible, 11 + 16 = 27, is about 784
      // Hz, so even its tenth harmonic stays below 10 kHz.
      const double f0 = 220.0 * std::pow(2.0, (note - 5) / 12.0);
      const double phase0 = kTwoPi * unit(random);
      const double vibrato = 4.5 + unit(random);
      const auto begin = static_cast<std::size_t>(at * kRate);
      const auto end = std::min(length, static_cast<std::size_t>((at + hold + 0.4) * kRate));
      for (int k = 1; k <= 10 && f0 * k < 10000; ++k) {
        const double amplitude = 0.25 / std::pow(k, 1.2);
        // The phase is summed sample by sample because vibrato changes the frequency all the time;
        // multiplying the current frequency by t would distort the pitch more and more.
        double phase = phase0 * k;
        for (std::size_t i = begin; i < end; ++i) {
          const double t = static_cast<double>(i - begin) / kRate;
          const double attack = std::min(1.0, t / 0.03);
          // Reaches zero 0.4 s after hold, just where the note's range ends, so it stops without a
          // click.
          const double release = t > hold ? std::max(0.0, 1.0 - (t - hold) / 0.4) : 1.0;
          const double f = f0 * k * (1.0 + 0.003 * std::sin(kTwoPi * vibrato * t));
          phase += kTwoPi * f / kRate;
          out[i] += amplitude * attack * release * (0.8 + 0.2 * std::exp(-t)) * std::sin(phase);
        }
      }
    }
    // Advances by hold only, so the release overlaps the next chord's attack.
    at += hold;
  }
  if (percussion) {
    std::normal_distribution<double> noise(0.0, 1.0);
    const double beat = 0.45 + 0.15 * unit(random);
    for (double t0 = 0; t0 < seconds; t0 += beat / 2) {
      const auto begin = static_cast<std::size_t>(t0 * kRate);
      // Rounding recovers the whole step number although t0 gathers floating-point error;
      // truncation could turn 2.9999 into 2 and swap kick and snare.
      const int step = static_cast<int>(std::lround(t0 / (beat / 2)));
      // Hi-hat on every eighth, kick on the beat, snare in between.
      double low = 0;
      for (std::size_t i = begin; i < std::min(length, begin + 4800); ++i) {
        const double t = static_cast<double>(i - begin) / kRate;
        const double x = noise(random);
        low += onePole(6000) * (x - low);
        // Noise less its low-passed part leaves the highs, which decay within the 100 ms written.
        out[i] += 0.15 * (x - low) * std::exp(-t / 0.03);
      }
      if (step % 2 == 0) {
        double phase = 0;
        for (std::size_t i = begin; i < std::min(length, begin + 14400); ++i) {
          const double t = static_cast<double>(i - begin) / kRate;
          // The kick's pitch falls from 120 Hz towards 50 Hz, reaching about 76 Hz after 40 ms.
          phase += kTwoPi * (50.0 + 70.0 * std::exp(-t / 0.04)) / kRate;
          out[i] += 0.9 * std::sin(phase) * std::exp(-t / 0.15);
        }
      } else {
        double band = 0;
        for (std::size_t i = begin; i < std::min(length, begin + 9600); ++i) {
          const double t = static_cast<double>(i - begin) / kRate;
          band += onePole(3000) * (noise(random) - band);
          out[i] += 0.8 * band * std::exp(-t / 0.1);
        }
      }
    }
  }
  std::vector<float> result(length);
  for (std::size_t i = 0; i < length; ++i) result[i] = static_cast<float>(out[i]);
  // Scaling comes after the mix, so the amplitudes above set only the balance between the
  // instruments.
  scaleTo(result, levelDb);
  return result;
}

std::vector<float> noiseBursts(double seconds, unsigned seed, double levelDb) {
  const auto length = static_cast<std::size_t>(seconds * kRate);
  std::vector<float> out(length, 0.0f);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::size_t at = 0;
  while (at < length) {
    const auto burst = static_cast<std::size_t>((0.2 + 0.8 * unit(random)) * kRate);
    // Each burst is lowered by 0 to 12 dB at random, on top of what its low-pass takes away.
    const double gain = std::pow(10.0, -12.0 * unit(random) / 20.0);
    const double corner = 500.0 + 7000.0 * unit(random);
    double low = 0;
    for (std::size_t i = 0; i < burst && at + i < length; ++i) {
      // Linear 10 ms fades at both ends: sample 240 has half gain. A burst cut off by the end of
      // the signal gets no fade-out.
      const double edge = std::min(1.0, static_cast<double>(std::min(i, burst - i)) / 480.0);
      low += onePole(corner) * (noise(random) - low);
      out[at + i] = static_cast<float>(gain * edge * low);
    }
    // The gap is at least 0.1 s, so the position always moves on and the loop ends.
    at += burst + static_cast<std::size_t>((0.1 + 0.4 * unit(random)) * kRate);
  }
  scaleTo(out, levelDb);
  return out;
}

std::vector<float> loudspeakerRoom(double delayMs, double rt60Ms, double highPassHz,
                                   unsigned seed) {
  const auto delay = static_cast<std::size_t>(std::lround(delayMs * kRate / 1000.0));
  const auto tail = static_cast<std::size_t>(std::lround(rt60Ms * kRate / 1000.0));
  std::vector<double> h(delay + tail + 1, 0.0);
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  std::normal_distribution<double> noise(0.0, 1.0);
  h[delay] = 1.0;
  for (int k = 0; k < 8; ++k) {
    const auto at = delay + static_cast<std::size_t>((2.0 + 23.0 * unit(random)) * kRate / 1000.0);
    // Reflections past the end of a short response are dropped; two on the same sample add up.
    if (at < h.size()) h[at] += (random() % 2 ? 1.0 : -1.0) * (0.2 + 0.5 * unit(random));
  }
  // The tail starts 5 ms after the direct sound; lows fall 60 dB over the RT60, highs twice as
  // fast.
  const auto start = static_cast<std::size_t>(5.0 * kRate / 1000.0);
  // 60 dB is a factor of 1000 in amplitude, hence ln 1000 over the tail's length. Halfway through
  // it the lows are down 30 dB and the highs, at twice the rate, 60 dB.
  const double lowRate = std::log(1000.0) / static_cast<double>(tail);
  double low = 0;
  for (std::size_t k = start; delay + k < h.size(); ++k) {
    const double x = noise(random);
    // One noise source is split at about 1 kHz into low and the rest, so that each part can take
    // its own decay.
    low += onePole(1000) * (x - low);
    const double t = static_cast<double>(k - start);
    h[delay + k] +=
        0.25 * (3.0 * low * std::exp(-lowRate * t) + (x - low) * std::exp(-2.0 * lowRate * t));
  }
  // Second-order Butterworth high-pass (bilinear transform).
  const double w = std::tan(std::numbers::pi * highPassHz / kRate);
  const double n = 1.0 / (1.0 + std::numbers::sqrt2 * w + w * w);
  const double b0 = n, b1 = -2.0 * n, b2 = n;
  const double a1 = 2.0 * (w * w - 1.0) * n, a2 = (1.0 - std::numbers::sqrt2 * w + w * w) * n;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0, energy = 0;
  for (auto& v : h) {
    const double y = b0 * v + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    // The history keeps the unfiltered input, so v is saved before the output overwrites it in
    // place.
    x2 = x1;
    x1 = v;
    y2 = y1;
    y1 = y;
    v = y;
    energy += y * y;
  }
  std::vector<float> out(h.size());
  // Energy was summed after the high-pass, so the squares of the finished response add up to 1
  // whatever the filter removed.
  for (std::size_t i = 0; i < h.size(); ++i) out[i] = static_cast<float>(h[i] / std::sqrt(energy));
  return out;
}

std::vector<float> resampleDrifting(std::span<const float> signal, double fromRate, double toRate,
                                    double driftPpm) {
  // Input samples per output sample. At equal rates and 100 ppm it is about 0.9999, so output
  // 10000 reads near input 9999 and the result is slightly longer than the signal.
  const double step = fromRate / (toRate * (1.0 + driftPpm * 1e-6));
  // When the output rate is lower, the cutoff drops with it to prevent aliasing. From 48000 to
  // 44100 Hz it is about 0.845 of the input's half rate, and half becomes 15 samples.
  const double cutoff = 0.92 * std::min(1.0, 1.0 / step);
  const int half = static_cast<int>(std::ceil(12.0 / cutoff));
  const auto length = static_cast<std::size_t>(static_cast<double>(signal.size()) / step);
  std::vector<float> out(length, 0.0f);
  const auto n = static_cast<std::int64_t>(signal.size());
  for (std::size_t j = 0; j < length; ++j) {
    // Computed from j rather than summed, so rounding errors do not build up into extra drift.
    const double t = static_cast<double>(j) * step;
    const auto centre = static_cast<std::int64_t>(std::floor(t));
    double sum = 0;
    // Samples outside the signal count as zero, so the first and last outputs are weaker. The
    // bounds are signed because centre - half + 1 is negative near the start.
    for (std::int64_t i = std::max<std::int64_t>(0, centre - half + 1);
         i <= std::min<std::int64_t>(n - 1, centre + half); ++i) {
      const double d = t - static_cast<double>(i);
      const double x = std::numbers::pi * cutoff * d;
      const double sinc = std::abs(x) < 1e-9 ? 1.0 : std::sin(x) / x;
      const double window = 0.5 + 0.5 * std::cos(std::numbers::pi * d / half);
      // The factor cutoff offsets the wider sinc's larger sum, keeping the gain near 1 at low
      // frequencies.
      sum += static_cast<double>(signal[static_cast<std::size_t>(i)]) * cutoff * sinc * window;
    }
    out[j] = static_cast<float>(sum);
  }
  return out;
}

}  // namespace quor::echobench
