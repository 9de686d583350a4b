/*
 * Drives the microphone chain one block at a time and turns the chunks it emits into echo and
 * speech figures. runPath makes a path and feeds it both signals; the mixer's callback collects
 * the 16 kHz output on that same path object. judge converts the clean echo and near-end signals
 * to the same rate, finds the path's delay with lagOf, then compares the output with both signals
 * at that delay. A failed set-up or conversion aborts the process, so no figures come from a
 * half-built chain.
 */
#include "bench/audio-echo/capture_path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "QuorAudio/pcm/pcm_converter.h"

namespace quor::echobench {

namespace {

constexpr std::int64_t kRingCapacity = 4800;
constexpr std::size_t kChunk = 1600;

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "echo bench: %s\n", what);
  std::abort();
}

// Takes a power ratio, hence 10 and not 20; the floor turns a ratio of 0 into -200 dB instead of
// minus infinity.
double dbOf(double ratio) { return 10 * std::log10(std::max(ratio, 1e-20)); }

}  // namespace

std::unique_ptr<MicrophonePath> MicrophonePath::create(bool keepSamples, bool cancelling) {
  std::unique_ptr<MicrophonePath> p(new MicrophonePath());
  p->keep_ = keepSamples;
  auto aec = EchoCanceller::create(EchoCanceller::captureTuning());
  if (!aec) fail("the echo canceller cannot be made");
  p->aec_ = std::move(*aec);
  if (!cancelling) p->aec_->disable();
  p->ring_ = std::make_shared<SPSCFloatRing>(kRingCapacity);
  p->processor_ = std::make_unique<MicBlockProcessor>(
      p->aec_, p->ring_, nullptr, [] { return false; }, [] { return Duration{0}; });
  // The callback holds a plain pointer, which stays valid because the path lives on the heap and
  // owns the mixer.
  auto* raw = p.get();
  auto mixer = CaptureMixer::create([raw](std::span<const std::int16_t> chunk) {
    raw->chunks_ += 1;
    if (!raw->keep_) return;
    // The chunk comes out during mix(), before step() raises steps_, so the running step is added:
    // in the tenth step steps_ is still 9 and 10 is recorded.
    raw->emittedAfter_.push_back(raw->steps_ + 1);
    for (const std::int16_t s : chunk) raw->samples_.push_back(s / 32768.0f);
  });
  if (!mixer) fail("the mixer cannot be made");
  p->mixer_ = std::move(*mixer);
  return p;
}

void MicrophonePath::step(const float* far, const float* mic) {
  aec_->processReverse(far, kBlock);
  processor_->process(mic, kBlock);
  drift_.pull(*ring_, pulled_.data(), kBlock);
  mixer_->mix(silentTap_.data(), kBlock, pulled_.data(), false, true);
  steps_ += 1;
}

std::unique_ptr<MicrophonePath> runPath(std::span<const float> far, std::span<const float> mic,
                                        bool cancelling) {
  auto path = MicrophonePath::create(true, cancelling);
  // Only mic's length bounds the loop, so far must be at least as long; a tail shorter than a
  // block is dropped.
  for (std::size_t start = 0; start + kBlock <= mic.size(); start += kBlock) {
    path->step(far.data() + start, mic.data() + start);
  }
  return path;
}

std::vector<float> at16k(std::span<const float> signal) {
  auto converter = PCMConverter::create(PcmFormat{kRate, 1, PcmSampleType::float32, false},
                                        static_cast<std::uint32_t>(kBlock));
  if (!converter) fail("the reference converter cannot be made");
  std::vector<float> out;
  out.reserve(signal.size() / 3 + kBlock);
  for (std::size_t start = 0; start + kBlock <= signal.size(); start += kBlock) {
    const AudioBufferView view{signal.data() + start, 1, static_cast<std::uint32_t>(kBlock * 4)};
    const auto converted =
        (*converter)->convert(PcmBufferList{{&view, 1}, static_cast<std::uint32_t>(kBlock)});
    if (!converted) fail("the reference could not be converted");
    for (const auto s : *converted) out.push_back(s / 32768.0f);
  }
  return out;
}

std::int64_t lagOf(std::span<const float> output, std::span<const float> reference,
                   std::int64_t maxLag) {
  const auto n = static_cast<std::int64_t>(std::min(output.size(), reference.size()));
  const auto score = [&](std::int64_t lag, std::int64_t stride) {
    double cross = 0;
    double energy = 0;
    for (std::int64_t i = lag; i < n; i += stride) {
      const double o = output[static_cast<std::size_t>(i)];
      cross += o * reference[static_cast<std::size_t>(i - lag)];
      energy += o * o;
    }
    // Dividing by the output's level makes lags with different overlaps comparable. A silent
    // output scores 0 everywhere, and the strict comparison in best() then keeps lag 0.
    return energy > 0 ? cross / std::sqrt(energy) : 0.0;
  };
  // Every lag on a quarter of the samples, then the neighbourhood of the best on all of them.
  const auto best = [&](std::int64_t from, std::int64_t to, std::int64_t stride) {
    std::int64_t found = from;
    double top = -1e300;
    for (std::int64_t lag = std::max<std::int64_t>(from, 0); lag <= to; ++lag) {
      const double s = score(lag, stride);
      if (s > top) {
        top = s;
        found = lag;
      }
    }
    return found;
  };
  const auto coarse = best(0, maxLag, 4);
  // A coarse result of 2 searches lags 0 to 6, since best() raises a negative start to 0.
  return best(coarse - 4, std::min(coarse + 4, maxLag), 1);
}

EchoFigures judge(const Conversation& c, std::span<const float> output, double skipSeconds) {
  const auto echo = at16k(c.echo);
  const auto near = at16k(c.near);
  EchoFigures f;
  f.lag = lagOf(output, near, 1600);
  const auto lag = static_cast<std::size_t>(f.lag);
  const auto firstChunk = static_cast<std::size_t>(std::ceil(skipSeconds * 10));
  // The limits are energy sums over a chunk, not means: -60 dBFS becomes 1e-6 x 1600 = 0.0016.
  const double farFloor = std::pow(10.0, -60 / 10.0) * kChunk;
  const double talkFloor = std::pow(10.0, -50 / 10.0) * kChunk;
  const double silentCeiling = std::pow(10.0, -90 / 10.0) * kChunk;

  double farEcho = 0, farOut = 0;
  double dtNear = 0, dtOut = 0, dtCross = 0;
  double noNear = 0, noCross = 0;
  std::size_t dtChunks = 0, dtWithin = 0;
  for (std::size_t j = firstChunk; (j + 1) * kChunk <= output.size(); ++j) {
    const std::size_t begin = j * kChunk;
    // The signals are read lag samples before the output. The first test must come before the
    // subtraction, which is unsigned and would wrap; the second keeps the read inside near.
    if (begin < lag || begin - lag + kChunk > near.size()) continue;
    double e = 0, n = 0, o = 0, x = 0;
    for (std::size_t i = begin; i < begin + kChunk; ++i) {
      const double out = output[i];
      const double r = near[i - lag];
      const double ec = echo[i - lag];
      e += ec * ec;
      n += r * r;
      o += out * out;
      x += out * r;
    }
    // Chunks between the limits, such as one with the near end at -70 dBFS, join no group.
    if (e > farFloor && n < silentCeiling) {
      farEcho += e;
      farOut += o;
    } else if (e > talkFloor && n > talkFloor) {
      dtNear += n;
      dtOut += o;
      dtCross += x;
      dtChunks += 1;
      // x / n is the near end's gain in the output: 0.6 is -4.4 dB and counts, 0.4 is -8 dB and
      // does not. Testing x first keeps zero and negative values out of the logarithm.
      if (x > 0 && 20 * std::log10(x / n) >= -6) dtWithin += 1;
    } else if (e < silentCeiling && n > talkFloor) {
      noNear += n;
      noCross += x;
    }
  }
  f.erleDb = dbOf(farEcho / farOut);
  f.doubleTalkDb = 20 * std::log10(std::max(dtCross / dtNear, 1e-10));
  f.doubleTalkLevelDb = dbOf(dtOut / dtNear);
  f.nearOnlyDb = 20 * std::log10(std::max(noCross / noNear, 1e-10));
  f.withinShare = dtChunks > 0 ? static_cast<double>(dtWithin) / dtChunks : 0;
  return f;
}

Percentiles percentiles(std::vector<double> values) {
  Percentiles p;
  if (values.empty()) return p;
  for (const double v : values) p.total += v;
  std::sort(values.begin(), values.end());
  const auto at = [&](double q) {
    // The index is rounded down and capped at the last value: of 10 values, p50 takes index 5 and
    // p99 index 9, the largest.
    return values[std::min(values.size() - 1, static_cast<std::size_t>(q * values.size()))];
  };
  p.p50 = at(0.5);
  p.p99 = at(0.99);
  p.max = values.back();
  return p;
}

}  // namespace quor::echobench
