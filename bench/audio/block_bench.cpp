// Cost of the lock-free and DSP pieces per 10 ms block, the unit every audio callback works in,
// each interleaved with a fair reference: a plain copy loop for the buffers, the ring alone for
// the drift compensator, and libsoxr doing the same conversion for the resamplers.

#include "bench/support/side_by_side.h"

#include <benchmark/benchmark.h>
#include <soxr.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"

namespace {

using quor::bench::copyLoop;
using quor::bench::interleave;

constexpr int kRounds = 15;

std::vector<float> tone(std::size_t count, double rate) {
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    v[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate));
  }
  return v;
}

// A streaming soxr resampler of one channel, float in and out, at the given quality.
struct Soxr {
  Soxr(double from, double to, unsigned long quality, std::size_t capacity)
      : out(capacity), ratio(to / from) {
    const auto io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const auto q = soxr_quality_spec(quality, 0);
    const auto runtime = soxr_runtime_spec(1);
    soxr_error_t error = nullptr;
    handle.reset(soxr_create(from, to, 1, &error, &io, &q, &runtime));
  }
  void process(const float* in, std::size_t frames) {
    std::size_t used = 0;
    std::size_t made = 0;
    soxr_process(handle.get(), in, frames, &used, out.data(), out.size(), &made);
    benchmark::DoNotOptimize(out.data());
  }
  struct Delete {
    void operator()(soxr* s) const { soxr_delete(s); }
  };
  std::unique_ptr<soxr, Delete> handle;
  std::vector<float> out;
  double ratio;
};

void RingWriteRead480(benchmark::State& state) {
  quor::SPSCFloatRing ring(4800);
  const auto block = tone(480, 48000);
  std::vector<float> out(480);
  std::vector<float> plain(4800);
  std::size_t at = 0;
  interleave(
      state, "a copy loop into and out of a plain buffer", 2000,
      [&] {
        ring.write(block);
        benchmark::DoNotOptimize(ring.read(out));
      },
      [&] {
        copyLoop(&plain[at], block.data(), block.size());
        copyLoop(out.data(), &plain[at], out.size());
        at = (at + 480) % plain.size();
        benchmark::DoNotOptimize(out.data());
      });
}
BENCHMARK(RingWriteRead480)->Iterations(kRounds);

void DriftPull480(benchmark::State& state) {
  quor::SPSCFloatRing ring(4800);
  quor::SPSCFloatRing bare(4800);
  quor::DriftCompensator drift;
  const auto block = tone(480, 48000);
  std::vector<float> out(480);
  ring.write(block);
  ring.write(block);
  bare.write(block);
  interleave(
      state, "the ring's own write and read", 2000,
      [&] {
        ring.write(block);
        drift.pull(ring, out.data(), 480);
        benchmark::DoNotOptimize(out.data());
      },
      [&] {
        bare.write(block);
        benchmark::DoNotOptimize(bare.read(out));
      });
}
BENCHMARK(DriftPull480)->Iterations(kRounds);

// 10 ms at 16 kHz: 160 samples, a chunk (and its byte copy) every tenth block.
void ChunkerAppend160(benchmark::State& state) {
  std::int64_t chunks = 0;
  quor::PCMChunker chunker(1600, [&chunks](std::span<const std::int16_t>) { ++chunks; });
  std::vector<std::int16_t> block(160);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 100);
  std::vector<std::int16_t> plain(1600);
  std::size_t at = 0;
  interleave(
      state, "a copy loop of the block into a chunk-sized buffer", 5000,
      [&] { chunker.append(block); },
      [&] {
        copyLoop(&plain[at], block.data(), block.size());
        at = (at + block.size()) % plain.size();
        benchmark::DoNotOptimize(plain.data());
      });
  benchmark::DoNotOptimize(chunks);
}
BENCHMARK(ChunkerAppend160)->Iterations(kRounds);

// The interpolator to 48 kHz against soxr's medium quality doing the same stream.
void MonoResampler(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::int64_t>(rate / 100);
  auto resampler = std::move(*quor::MonoResampler::create(frames, rate));
  const auto block = tone(static_cast<std::size_t>(frames), rate);
  Soxr soxr(rate, 48000, SOXR_MQ, 960);
  interleave(
      state, "libsoxr, medium quality, " + std::to_string(state.range(0)) + " Hz to 48 kHz", 500,
      [&] { benchmark::DoNotOptimize(resampler->resample(block.data(), frames).data()); },
      [&] { soxr.process(block.data(), static_cast<std::size_t>(frames)); });
}
BENCHMARK(MonoResampler)->Arg(16000)->Arg(44100)->Arg(96000)->Iterations(kRounds);

// One 10 ms block to 16 kHz: the decimator at whole multiples of 16 kHz (48 kHz is the mixer's),
// soxr at the other rates; the reference is soxr alone at the converter's quality.
void ConverterTo16k(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::uint32_t>(rate / 100);
  auto converter = std::move(*quor::PCMConverter::create(
      quor::PcmFormat{rate, 1, quor::PcmSampleType::float32, false}, frames));
  const auto block = tone(frames, rate);
  const quor::AudioBufferView view{block.data(), 1, frames * 4};
  Soxr soxr(rate, 16000, SOXR_HQ, 320);
  interleave(
      state, "libsoxr alone, high quality, " + std::to_string(state.range(0)) + " Hz to 16 kHz",
      500,
      [&] {
        benchmark::DoNotOptimize(converter->convert({{&view, 1}, frames}));
      },
      [&] { soxr.process(block.data(), frames); });
}
BENCHMARK(ConverterTo16k)
    ->Arg(48000)
    ->Arg(32000)
    ->Arg(96000)
    ->Arg(44100)
    ->Arg(22050)
    ->Iterations(kRounds);

// Creation runs when a capture starts: soxr's priming dominates it, most of all for the tap's one
// second buffers. The reference creates a soxr resampler of the same rates.
void ConverterCreate(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::uint32_t>(state.range(1));
  interleave(
      state, "soxr_create for " + std::to_string(state.range(0)) + " Hz to 16 kHz", 3,
      [&] {
        benchmark::DoNotOptimize(quor::PCMConverter::create(
            quor::PcmFormat{rate, 2, quor::PcmSampleType::float32, true}, frames));
      },
      [&] {
        Soxr soxr(rate, 16000, SOXR_HQ, 1);
        benchmark::DoNotOptimize(soxr.handle.get());
      });
}
BENCHMARK(ConverterCreate)
    ->Args({48000, 9600})
    ->Args({44100, 441})
    ->Args({44100, 4410})
    ->Args({44100, 44100})
    ->Args({96000, 96000})
    ->Iterations(kRounds);

}  // namespace
