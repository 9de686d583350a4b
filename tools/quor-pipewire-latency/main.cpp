// Plays a click every half second into a null source and timestamps where our input callback
// first sees it. Both callbacks stamp with the platform's clock, so the difference is
// what the server adds (one graph cycle or more). Run against the session's server, or a private
// one: tests/audio/pipewire/with_pipewire.sh quor-pipewire-latency --seconds 10
//
// Options: --seconds N (default 10), --frames N (block size asked for, default 480).

#include "QuorAudio/pipewire/pipewire_audio_platform.h"

#include <QCoreApplication>
#include <QStringList>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kClickPeriod = 24000;  // frames between clicks
constexpr float kThreshold = 0.25f;
constexpr std::size_t kMaxClicks = 4096;

// Stamps shared by the two real-time callbacks: the render side publishes when each click left,
// the input side when it came back. Fixed arrays, atomics only.
struct Stamps {
  std::array<std::atomic<std::int64_t>, kMaxClicks> sent{};
  std::array<std::atomic<std::int64_t>, kMaxClicks> received{};
  std::atomic<std::size_t> sentCount{0};
  std::atomic<std::size_t> receivedCount{0};
  std::atomic<std::uint32_t> inputFrames{0};
  std::atomic<std::int64_t> renderFrames{0};
  bool above = false;  // input side only
};

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const QStringList args = app.arguments();
  auto option = [&](const QString& name, const QString& fallback) {
    const auto at = args.indexOf(name);
    return at >= 0 && at + 1 < args.size() ? args[at + 1] : fallback;
  };
  const int seconds =
      std::clamp(option(QStringLiteral("--seconds"), QStringLiteral("10")).toInt(), 1, 3600);
  const int frames =
      std::clamp(option(QStringLiteral("--frames"), QStringLiteral("480")).toInt(), 16, 8192);

  auto opened = quor::openPipeWireAudioPlatform();
  if (!opened) {
    std::fprintf(stderr, "no audio service: %s\n", qPrintable(quor::toString(opened.error())));
    return 1;
  }
  auto& platform = **opened;

  // The click goes from our output, pinned to a null sink so nobody hears it, into a null source
  // by a link of our own; our input reads that source.
  auto node = [](const char* name, const char* mediaClass) {
    return std::system((std::string("pw-cli create-node adapter '{ factory.name = "
                                    "support.null-audio-sink node.name = ") +
                        name + " media.class = " + mediaClass +
                        " object.linger = true audio.position = [ MONO ] }' >/dev/null")
                           .c_str()) == 0;
  };
  if (!node("quor-latency-sink", "Audio/Sink") ||
      !node("quor-latency-source", "Audio/Source/Virtual")) {
    std::fprintf(stderr, "the null nodes could not be made (is pw-cli installed?)\n");
    return 1;
  }
  std::optional<quor::AudioDeviceId> sink;
  std::optional<quor::AudioDeviceId> source;
  for (int i = 0; i < 250 && !(sink && source && platform.device(*source)->inputChannels > 0);
       ++i) {
    sink = platform.deviceByUID(QStringLiteral("quor-latency-sink"));
    source = platform.deviceByUID(QStringLiteral("quor-latency-source"));
    std::this_thread::sleep_for(20ms);
  }
  auto cleanup = [&] {
    for (const auto& id : {sink, source}) {
      if (id) std::system(("pw-cli destroy " + std::to_string(*id) + " >/dev/null").c_str());
    }
  };
  if (!sink || !source) {
    std::fprintf(stderr, "the null nodes did not appear\n");
    cleanup();
    return 1;
  }

  Stamps stamps;
  auto input = platform.openInput(
      source, frames,
      [&](const quor::PcmBufferList& list) {
        const auto now = platform.audioTime().count();
        stamps.inputFrames.store(list.frames, std::memory_order_relaxed);
        if (list.buffers.empty()) return;
        const auto& view = list.buffers[0];
        const auto* data = static_cast<const float*>(view.data);
        for (std::uint32_t i = 0; i < list.frames; ++i) {
          const bool above = std::fabs(data[i * view.channels]) > kThreshold;
          if (above && !stamps.above) {
            const auto n = stamps.receivedCount.load(std::memory_order_relaxed);
            if (n < kMaxClicks) {
              // The frame's own time inside the block, at 48 kHz.
              stamps.received[n].store(now + std::int64_t(i) * 1'000'000'000 / 48000);
              stamps.receivedCount.store(n + 1, std::memory_order_release);
            }
          }
          stamps.above = above;
        }
      },
      [] {});
  auto output = platform.openOutput(sink, frames, [&](float* out, std::int64_t count) {
    const auto now = platform.audioTime().count();
    const std::int64_t start = stamps.renderFrames.fetch_add(count, std::memory_order_relaxed);
    for (std::int64_t i = 0; i < count; ++i) {
      const std::int64_t frame = start + i;
      const bool click = frame % kClickPeriod < 48;  // 1 ms
      out[i] = click ? 0.9f : 0.0f;
      if (frame % kClickPeriod == 0) {
        const auto n = stamps.sentCount.load(std::memory_order_relaxed);
        if (n < kMaxClicks) {
          stamps.sent[n].store(now + i * 1'000'000'000 / 48000);
          stamps.sentCount.store(n + 1, std::memory_order_release);
        }
      }
    }
  });
  auto fail = [&](const char* what, const quor::AudioError& error) {
    std::fprintf(stderr, "the %s could not be started: %s\n", what,
                 qPrintable(quor::toString(error)));
    cleanup();
    return 1;
  };
  if (!input) return fail("input", input.error());
  if (!output) return fail("output", output.error());
  if (auto started = (*input)->start(); !started) return fail("input", started.error());
  if (auto started = (*output)->start(); !started) return fail("output", started.error());
  bool linked = false;
  for (int i = 0; i < 100 && !linked; ++i) {
    linked = std::system(
                 "pw-link quor-output:output_MONO quor-latency-source:input_MONO "
                 ">/dev/null 2>&1") == 0;
    if (!linked) std::this_thread::sleep_for(20ms);
  }
  if (!linked) {
    std::fprintf(stderr, "our output could not be linked into the null source\n");
    cleanup();
    return 1;
  }
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  (*output)->stop();
  (*input)->stop();
  cleanup();

  // Pair each click with the first arrival after it.
  const std::size_t sent = stamps.sentCount.load();
  const std::size_t received = stamps.receivedCount.load();
  std::vector<double> latencies;
  std::size_t r = 0;
  for (std::size_t s = 0; s < sent; ++s) {
    const auto at = stamps.sent[s].load();
    const auto next = s + 1 < sent ? stamps.sent[s + 1].load() : INT64_MAX;
    while (r < received && stamps.received[r].load() < at) ++r;
    if (r < received && stamps.received[r].load() < next) {
      latencies.push_back(double(stamps.received[r].load() - at) / 1e6);
      ++r;
    }
  }
  std::sort(latencies.begin(), latencies.end());
  auto percentile = [&](double p) {
    if (latencies.empty()) return 0.0;
    return latencies[std::min(latencies.size() - 1, std::size_t(p * double(latencies.size())))];
  };
  std::printf(
      "{\"clicks\": %zu, \"heard\": %zu, \"blockFrames\": %u, \"medianMs\": %.3f, "
      "\"p95Ms\": %.3f, \"maxMs\": %.3f}\n",
      sent, latencies.size(), stamps.inputFrames.load(), percentile(0.5), percentile(0.95),
      latencies.empty() ? 0.0 : latencies.back());
  return latencies.empty() ? 1 : 0;
}
