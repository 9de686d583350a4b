// What the virtual microphone's plug-in costs per quantum in this process: one writer's block into
// the device and one reader's block of the same sample times out of it, as the PipeWire module
// drives it in one cycle, beside a plain copy of the same frames (the one copy module-loopback
// makes per quantum). The reference copy is a loop the compiler may vectorise but not turn into a
// call of memcpy, so glibc's string tunables (its `rep movsb` threshold, slow on some AMD CPUs) do
// not enter it. The figure that counts is the module beside module-loopback in the daemon
// (plugin_virtualmic_latency_bench); this one shows what the plug-in's own code adds.
//
// Subject and reference alternate within each round; every figure is ns per quantum, min /
// median / max over the rounds, with the ratio taken round by round.
// Options: --rounds N (default 5, at least 3), --ms M per measurement (default 20).

#include "bench/support/side_by_side.h"
#include "plugin/kit/kit.h"
#include "plugin/loopback_ring.h"
#include "plugin/quor_virtualmic_entry.h"
#include "plugin/virtualmic_contract.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace quor;
using bench::SideBySide;

std::vector<float> tone(std::size_t frames) {
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = 0.5F * std::sin(float(i) * 0.03F);
  return samples;
}

// Interleaved stereo frames through the plain copy loop.
void copyFrames(float* out, const float* in, std::size_t frames) {
  bench::copyLoop(out, in, frames * 2);
}

// Keeps the compiler from dropping work whose result nobody reads.
void touch(const float* p) { asm volatile("" : : "r"(p) : "memory"); }

// ns per call of `quantum`, over at least `ms` milliseconds of wall-clock time.
double nsPerQuantum(const std::function<void()>& quantum, int ms) {
  using Clock = std::chrono::steady_clock;
  for (int i = 0; i < 100; ++i) quantum();  // warm
  std::int64_t calls = 0;
  const auto start = Clock::now();
  const auto until = start + std::chrono::milliseconds(ms);
  auto now = start;
  while (now < until) {
    for (int i = 0; i < 256; ++i) quantum();
    calls += 256;
    now = Clock::now();
  }
  return double(std::chrono::duration_cast<std::chrono::nanoseconds>(now - start).count()) /
         double(calls);
}

kit::Device& device() {
  auto* driver = kit::Driver::FromReference(
      QuorVirtualMicEntryPoint(nullptr, &kit::kAudioServerPlugInTypeUuid));
  return *driver->GetPlugin().GetDevices().front();
}

// One writer and one reader through the device, a cycle at a time (the untuned shape: two writers
// of the same sample times, and a writer that skips ahead every 997 cycles).
struct DeviceQuantum {
  DeviceQuantum(std::uint32_t frames, bool untuned) : n(frames), untuned(untuned) {
    kit::Device& d = device();
    d.StartIO();
    first = d.AddClient({.clientId = 7, .processId = 1, .bundleId = virtualmic::kReleaseWriterID});
    if (untuned)
      second =
          d.AddClient({.clientId = 9, .processId = 1, .bundleId = virtualmic::kReleaseWriterID});
    reader = d.AddClient({.clientId = 8, .processId = 2, .bundleId = "reader"});
    in = tone(n);
    out.resize(std::size_t(n) * 2);
  }
  ~DeviceQuantum() {
    kit::Device& d = device();
    d.RemoveClient(first);
    if (second) d.RemoveClient(second);
    d.RemoveClient(reader);
    d.StopIO();
  }
  DeviceQuantum(const DeviceQuantum&) = delete;
  DeviceQuantum& operator=(const DeviceQuantum&) = delete;

  void operator()() {
    kit::Device& d = device();
    d.WriteOutput(first, t, in.data(), n, 2);
    if (second) d.WriteOutput(second, t, in.data(), n, 2);
    d.ReadInput(reader, t, out.data(), n);
    touch(out.data());
    t += n;
    if (untuned && ++cycle % 997 == 0) t += 4801;
  }

  std::uint32_t n;
  bool untuned;
  std::shared_ptr<kit::Client> first, second, reader;
  std::vector<float> in, out;
  double t = 0;
  std::int64_t cycle = 0;
};

// The ring alone, and the same frames through a plain one-second ring without tags.
struct RingQuantum {
  explicit RingQuantum(std::uint32_t frames)
      : n(frames), ring(std::make_unique<LoopbackRing>()), in(tone(n)), out(std::size_t(n) * 2) {}
  void operator()() {
    ring->Write(double(t), in.data(), n);
    ring->Read(double(t), out.data(), n);
    touch(out.data());
    t += n;
  }
  std::uint32_t n;
  std::unique_ptr<LoopbackRing> ring;
  std::vector<float> in, out;
  std::int64_t t = 0;
};

struct PlainRingQuantum {
  explicit PlainRingQuantum(std::uint32_t frames)
      : n(frames),
        ring(std::size_t(LoopbackRing::kFrames) * 2),
        in(tone(n)),
        out(std::size_t(n) * 2) {}
  void operator()() {
    for (std::int64_t i = 0; i < n;) {
      const std::int64_t slot = (t + i) % LoopbackRing::kFrames;
      const std::int64_t count = std::min<std::int64_t>(n - i, LoopbackRing::kFrames - slot);
      copyFrames(&ring[std::size_t(slot * 2)], &in[std::size_t(i * 2)], std::size_t(count));
      copyFrames(&out[std::size_t(i * 2)], &ring[std::size_t(slot * 2)], std::size_t(count));
      i += count;
    }
    touch(out.data());
    t += n;
  }
  std::int64_t n;
  std::vector<float> ring, in, out;
  std::int64_t t = 0;
};

struct PlainCopy {
  explicit PlainCopy(std::uint32_t frames) : n(frames), in(tone(n)), out(std::size_t(n) * 2) {}
  void operator()() {
    copyFrames(out.data(), in.data(), n);
    touch(out.data());
  }
  std::size_t n;
  std::vector<float> in, out;
};

int option(int argc, char** argv, const std::string& name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i)
    if (name == argv[i]) return std::atoi(argv[i + 1]);
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = std::max(3, option(argc, argv, "--rounds", 5));
  const int ms = std::max(1, option(argc, argv, "--ms", 20));
  std::printf(
      "ns per quantum, %d interleaved rounds, min / median / max over the rounds\n"
      "reference: a plain copy loop of the same frames, not made into memcpy (glibc's string\n"
      "tunables play no part); ring: a plain one-second ring copied into and out of by that loop\n",
      rounds);
  struct Case {
    const char* what;
    std::uint32_t frames;
  };
  for (const Case c : {Case{"device", 256}, Case{"device", 1024}, Case{"device", 2048},
                       Case{"device, untuned", 333}, Case{"device, untuned", 480},
                       Case{"device, untuned", 4096}}) {
    const bool untuned = std::string(c.what) != "device";
    SideBySide figures;
    for (int round = 0; round < rounds; ++round) {
      DeviceQuantum subject(c.frames, untuned);
      PlainCopy reference(c.frames);
      // The first of each pair changes from round to round.
      const double s0 = round % 2 == 0 ? nsPerQuantum(std::ref(subject), ms) : 0;
      const double r = nsPerQuantum(std::ref(reference), ms);
      const double s = round % 2 == 0 ? s0 : nsPerQuantum(std::ref(subject), ms);
      figures.add(s, r);
    }
    bench::printRow(std::string(c.what) + " " + std::to_string(c.frames) + " vs copy", figures,
                    "%.0f");
  }
  for (const std::uint32_t frames : {256U, 1024U, 2048U}) {
    SideBySide figures;
    for (int round = 0; round < rounds; ++round) {
      RingQuantum subject(frames);
      PlainRingQuantum reference(frames);
      const double s0 = round % 2 == 0 ? nsPerQuantum(std::ref(subject), ms) : 0;
      const double r = nsPerQuantum(std::ref(reference), ms);
      const double s = round % 2 == 0 ? s0 : nsPerQuantum(std::ref(subject), ms);
      figures.add(s, r);
    }
    bench::printRow("ring " + std::to_string(frames) + " vs plain ring", figures, "%.0f");
  }
  return 0;
}
