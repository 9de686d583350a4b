// What the virtual microphone costs per quantum: one writer's block into the plug-in and one
// reader's block out of it, through the device as the PipeWire module drives it, beside a plain
// copy of the same frames (what a bare loopback does). Target: at most 1.2x the plain copy.

#include "plugin/kit/kit.h"
#include "plugin/loopback_ring.h"
#include "plugin/quor_virtualmic_entry.h"
#include "plugin/virtualmic_contract.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace quor;

std::vector<float> Tone(std::size_t frames) {
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5F * std::sin(float(i) * 0.03F);
  return samples;
}

void BM_PlainCopy(benchmark::State& state) {
  const auto n = std::size_t(state.range(0));
  const auto in = Tone(n);
  std::vector<float> out(n * 2);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), n * 2 * sizeof(float));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

void BM_VirtualMicQuantum(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  auto* driver = kit::Driver::FromReference(
      QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid));
  kit::Device& device = *driver->GetPlugin().GetDevices().front();
  device.StartIO();
  const auto writer =
      device.AddClient({.clientId = 7, .processId = 1, .bundleId = virtualmic::kReleaseWriterID});
  const auto reader = device.AddClient({.clientId = 8, .processId = 2, .bundleId = "reader"});
  auto in = Tone(n);
  std::vector<float> out(std::size_t(n) * 2);
  double t = 0;
  for (auto _ : state) {
    device.WriteOutput(writer, t, in.data(), n, 2);
    device.ReadInput(reader, t - n, out.data(), n);
    t += n;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  device.RemoveClient(writer);
  device.RemoveClient(reader);
  device.StopIO();
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

BENCHMARK(BM_PlainCopy)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_VirtualMicQuantum)->Arg(256)->Arg(1024)->Arg(2048);

}  // namespace

namespace {

// The ring alone, without the device around it.
void BM_LoopbackRingQuantum(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  auto ring = std::make_unique<quor::LoopbackRing>();
  auto in = Tone(n);
  std::vector<float> out(std::size_t(n) * 2);
  double t = 0;
  for (auto _ : state) {
    ring->Write(t, in.data(), n);
    ring->Read(t - n, out.data(), n);
    t += n;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

// The same frames through a plain one-second ring of the same size, without tags: the copy a bare
// loopback with the same buffering makes.
void BM_PlainRingCopy(benchmark::State& state) {
  const auto n = std::int64_t(state.range(0));
  constexpr std::int64_t kFrames = quor::LoopbackRing::kFrames;
  std::vector<float> ring(kFrames * 2);
  auto in = Tone(std::size_t(n));
  std::vector<float> out(std::size_t(n) * 2);
  std::int64_t t = 0;
  const auto copy = [&](std::int64_t at, float* to, const float* from, bool intoRing) {
    for (std::int64_t i = 0; i < n;) {
      const std::int64_t slot = (at + i) % kFrames;
      const std::int64_t count = std::min(n - i, kFrames - slot);
      float* r = ring.data() + slot * 2;
      if (intoRing)
        std::memcpy(r, from + i * 2, std::size_t(count) * 8);
      else
        std::memcpy(to + i * 2, r, std::size_t(count) * 8);
      i += count;
    }
  };
  for (auto _ : state) {
    copy(t, nullptr, in.data(), true);
    copy(t + kFrames - n, out.data(), nullptr, false);
    t += n;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(std::int64_t(state.iterations()) * n);
}

BENCHMARK(BM_LoopbackRingQuantum)->Arg(256)->Arg(1024)->Arg(2048);
BENCHMARK(BM_PlainRingCopy)->Arg(256)->Arg(1024)->Arg(2048);

}  // namespace

namespace {

// Quanta the ring was not tuned on (odd sizes, two writers of the same times, a writer that
// skips ahead now and then), beside the plain copy of the same frames.
void BM_VirtualMicUntunedQuanta(benchmark::State& state) {
  const auto n = std::uint32_t(state.range(0));
  auto* driver = kit::Driver::FromReference(
      QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid));
  kit::Device& device = *driver->GetPlugin().GetDevices().front();
  device.StartIO();
  const auto first =
      device.AddClient({.clientId = 7, .processId = 1, .bundleId = virtualmic::kReleaseWriterID});
  const auto second =
      device.AddClient({.clientId = 9, .processId = 1, .bundleId = virtualmic::kReleaseWriterID});
  const auto reader = device.AddClient({.clientId = 8, .processId = 2, .bundleId = "reader"});
  auto in = Tone(n);
  std::vector<float> out(std::size_t(n) * 2);
  double t = 0;
  std::int64_t cycle = 0;
  for (auto _ : state) {
    device.WriteOutput(first, t, in.data(), n, 2);
    device.WriteOutput(second, t, in.data(), n, 2);
    device.ReadInput(reader, t - n, out.data(), n);
    t += n;
    if (++cycle % 997 == 0) t += 4801;
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  device.RemoveClient(first);
  device.RemoveClient(second);
  device.RemoveClient(reader);
  device.StopIO();
  state.SetItemsProcessed(std::int64_t(state.iterations()) * std::int64_t(n));
}

BENCHMARK(BM_VirtualMicUntunedQuanta)->Arg(333)->Arg(480)->Arg(4096);
BENCHMARK(BM_PlainCopy)->Arg(333)->Arg(480)->Arg(4096);

}  // namespace
