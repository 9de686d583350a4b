// Cost of the lock-free and DSP pieces per 10 ms block, the unit every audio callback works in.

#include <benchmark/benchmark.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "QuorAudio/pcm/mono_resampler.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"

namespace {

std::vector<float> tone(std::size_t count, double rate) {
  std::vector<float> v(count);
  for (std::size_t i = 0; i < count; ++i) {
    v[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * 1000 * i / rate));
  }
  return v;
}

void RingWriteRead480(benchmark::State& state) {
  quor::SPSCFloatRing ring(4800);
  const auto block = tone(480, 48000);
  std::vector<float> out(480);
  for (auto _ : state) {
    ring.write(block);
    benchmark::DoNotOptimize(ring.read(out));
  }
}
BENCHMARK(RingWriteRead480);

void DriftPull480(benchmark::State& state) {
  quor::SPSCFloatRing ring(4800);
  quor::DriftCompensator drift;
  const auto block = tone(480, 48000);
  std::vector<float> out(480);
  ring.write(block);
  ring.write(block);
  for (auto _ : state) {
    ring.write(block);
    drift.pull(ring, out.data(), 480);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(DriftPull480);

// 10 ms at 16 kHz: 160 samples, a chunk (and its byte copy) every tenth block.
void ChunkerAppend160(benchmark::State& state) {
  std::int64_t chunks = 0;
  quor::PCMChunker chunker(1600, [&chunks](std::span<const std::int16_t>) { ++chunks; });
  std::vector<std::int16_t> block(160);
  for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<std::int16_t>(i * 100);
  for (auto _ : state) chunker.append(block);
  benchmark::DoNotOptimize(chunks);
}
BENCHMARK(ChunkerAppend160);

void MonoResampler(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::int64_t>(rate / 100);
  auto resampler = std::move(*quor::MonoResampler::create(frames, rate));
  const auto block = tone(static_cast<std::size_t>(frames), rate);
  for (auto _ : state) benchmark::DoNotOptimize(resampler->resample(block.data(), frames).data());
}
BENCHMARK(MonoResampler)->Arg(16000)->Arg(44100)->Arg(96000);

// One 10 ms block to 16 kHz: the decimator at whole multiples of 16 kHz (48 kHz is the mixer's),
// soxr at the other rates.
void ConverterTo16k(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::uint32_t>(rate / 100);
  auto converter = std::move(*quor::PCMConverter::create(
      quor::PcmFormat{rate, 1, quor::PcmSampleType::float32, false}, frames));
  const auto block = tone(frames, rate);
  const quor::AudioBufferView view{block.data(), 1, frames * 4};
  for (auto _ : state) benchmark::DoNotOptimize(converter->convert({{&view, 1}, frames}));
}
BENCHMARK(ConverterTo16k)->Arg(48000)->Arg(32000)->Arg(96000)->Arg(44100)->Arg(22050);

// Creation runs when a capture starts: soxr's priming dominates it, most of all for the tap's one
// second buffers.
void ConverterCreate(benchmark::State& state) {
  const auto rate = static_cast<double>(state.range(0));
  const auto frames = static_cast<std::uint32_t>(state.range(1));
  for (auto _ : state) {
    benchmark::DoNotOptimize(quor::PCMConverter::create(
        quor::PcmFormat{rate, 2, quor::PcmSampleType::float32, true}, frames));
  }
}
BENCHMARK(ConverterCreate)
    ->Args({48000, 9600})
    ->Args({44100, 441})
    ->Args({44100, 4410})
    ->Args({44100, 44100})
    ->Args({96000, 96000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
