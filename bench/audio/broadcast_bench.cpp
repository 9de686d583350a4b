// The broadcast link's costs, each measured interleaved with its references so that machine load
// affects both alike; counters give min/median/max of the ratios.
//
// BroadcastDecoderSecond: one second of audio as the helper sends it (ten 3,200-byte pcm frames
// and a footprint), decoded in the server's 4,096-byte reads, against a plain memcpy of the same
// bytes. Target: under 1 % of a second (share_of_second).
//
// BroadcastPathAdded: 100 ms of 48 kHz float in 10 ms blocks, as the system tap hands them to the
// helper, through the uplink, a real local socket, the server's thread, its decoder and the
// broadcast source, to the chunk arriving at the source's reader. The time from the block that
// completes the chunk to that chunk's arrival, against the tap source's own processing of the
// same blocks (conversion and chunking, "tap alone") and a memcpy of the chunk's bytes.
// added_ms is what the link adds to the tap; target: at most 5 ms.

#include "QuorAudio/broadcast/broadcast_audio_source.h"
#include "QuorAudio/pcm/broadcast_uplink.h"
#include "QuorAudio/pcm/broadcast_wire.h"
#include "QuorAudio/pcm/pcm_chunker.h"
#include "QuorAudio/pcm/pcm_converter.h"
#include "core/async/task.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

void spread(benchmark::State& state, const char* name, std::vector<double> values) {
  if (values.empty()) return;
  std::sort(values.begin(), values.end());
  state.counters[std::string(name) + "_min"] = values.front();
  state.counters[std::string(name) + "_median"] = values[values.size() / 2];
  state.counters[std::string(name) + "_max"] = values.back();
}

QByteArray secondOnTheWire() {
  QByteArray wire;
  for (int i = 0; i < 10; ++i) {
    QByteArray pcm(3200, '\0');
    for (int k = 0; k < pcm.size(); ++k) pcm[k] = static_cast<char>(k * 31 + i);
    wire += quor::BroadcastWire::encode(quor::BroadcastFrame::pcm(pcm));
  }
  wire += quor::BroadcastWire::encode(quor::BroadcastFrame::footprint(12345));
  return wire;
}

void BroadcastDecoderSecond(benchmark::State& state) {
  const QByteArray wire = secondOnTheWire();
  std::vector<char> copy(static_cast<std::size_t>(wire.size()));
  std::vector<double> ratio;
  std::vector<double> share;
  for (auto _ : state) {
    const auto t0 = Clock::now();
    quor::BroadcastFrameDecoder decoder;
    int frames = 0;
    for (qsizetype at = 0; at < wire.size(); at += 4096) {
      decoder.append(wire.constData() + at, std::min<qsizetype>(4096, wire.size() - at));
      while (auto next = decoder.next()) {
        if (!*next) break;
        ++frames;
      }
    }
    benchmark::DoNotOptimize(frames);
    const auto t1 = Clock::now();
    std::memcpy(copy.data(), wire.constData(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
    const auto t2 = Clock::now();
    ratio.push_back(seconds(t1 - t0) / std::max(seconds(t2 - t1), 1e-9));
    share.push_back(seconds(t1 - t0) * 100.0);  // percent of the second of audio
  }
  spread(state, "ratio_to_memcpy", ratio);
  spread(state, "share_of_second_pct", share);
}
BENCHMARK(BroadcastDecoderSecond)->Iterations(2000);

std::vector<float> toneBlock(int index) {
  std::vector<float> block(480);
  for (int i = 0; i < 480; ++i) {
    block[static_cast<std::size_t>(i)] = static_cast<float>(
        0.5 * std::sin(2 * std::numbers::pi * 440 * (index * 480 + i) / 48000.0));
  }
  return block;
}

void BroadcastPathAdded(benchmark::State& state) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("broadcast.sock"));
  auto [activity, activityIn] = quor::AsyncStream<quor::AppActivity>::make();
  activityIn.yield(quor::AppActivity::resignedActive);
  auto activityStream = std::make_shared<quor::AsyncStream<quor::AppActivity>>(std::move(activity));
  quor::BroadcastAudioSource source(
      path, [] { return true; }, [activityStream] { return std::move(*activityStream); });

  auto chunks = std::make_shared<std::int64_t>(0);
  std::shared_ptr<quor::AudioEventStream> audio;
  bool started = false;
  auto starting = quor::TaskHandle::start([&](quor::CancellationToken) -> QCoro::Task<void> {
    auto s = source.start();
    auto outcome = co_await std::move(s);
    if (outcome) audio = std::make_shared<quor::AudioEventStream>(std::move(*outcome));
    started = true;
  });
  QTimer heartbeat;
  heartbeat.start(5);
  const auto pump = [](auto done) {
    const auto limit = Clock::now() + 10s;
    while (!done() && Clock::now() < limit) {
      QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return done();
  };
  pump([&] { return QFileInfo::exists(path); });

  quor::BroadcastUplink uplink(
      quor::BroadcastUplink::Transport::socket(path),
      [] { return std::chrono::duration_cast<quor::Duration>(Clock::now().time_since_epoch()); },
      [](quor::Duration d) { std::this_thread::sleep_for(d); }, [] { return 0u; },
      [](quor::BroadcastUplink::Finish) {});
  std::thread([&uplink] { uplink.start(); }).join();
  if (!pump([&] { return started; }) || !audio) {
    state.SkipWithError("the source did not connect");
    return;
  }
  auto reader =
      quor::TaskHandle::start([audio, chunks](quor::CancellationToken token) -> QCoro::Task<void> {
        while (auto event = co_await audio->next(token)) {
          if (std::holds_alternative<quor::AudioEvent::Chunk>(event->value)) ++*chunks;
        }
      });

  quor::AudioStreamDescription description;
  description.sampleRate = 48000;
  description.formatFlags =
      quor::AudioStreamDescription::isFloat | quor::AudioStreamDescription::isPacked;
  description.bytesPerFrame = 4;
  description.bytesPerPacket = 4;
  description.framesPerPacket = 1;
  description.channelsPerFrame = 1;
  description.bitsPerChannel = 32;

  // The tap source's own processing of the same blocks.
  auto converter = quor::PCMConverter::create({48000, 1, quor::PcmSampleType::float32, true}, 4800);
  std::int64_t tapChunks = 0;
  quor::PCMChunker chunker(1600, [&tapChunks](std::span<const std::int16_t> samples) {
    benchmark::DoNotOptimize(quor::AudioChunk::fromSamples(samples));
    ++tapChunks;
  });
  std::vector<std::vector<float>> blocks;
  for (int i = 0; i < 10; ++i) blocks.push_back(toneBlock(i));
  std::vector<char> copy(3200);
  QByteArray chunkBytes(3200, 'x');

  std::vector<double> added;
  std::vector<double> toTap;
  std::vector<double> toMemcpy;
  std::int64_t expected = 0;
  for (auto _ : state) {
    // The same blocks through both; the converters are alike, so the block that completes a
    // chunk on the tap's side completes it in the uplink too, and that block is the one timed.
    for (auto& block : blocks) {
      const quor::AudioBufferView view{block.data(), 1, 480 * 4};
      const std::int64_t tapBefore = tapChunks;
      const auto a0 = Clock::now();
      chunker.append(*(*converter)->convert({std::span(&view, 1), 480}));
      const auto a1 = Clock::now();
      if (tapChunks == tapBefore) {
        uplink.append(block.data(), 480 * 4, description);
        continue;
      }
      // Everything sent before has arrived, so the next arrival is this block's chunk.
      pump([&] { return *chunks >= tapChunks - 1; });
      const std::int64_t before = *chunks;
      const auto b0 = Clock::now();
      uplink.append(block.data(), 480 * 4, description);
      pump([&] { return *chunks > before; });
      const auto b1 = Clock::now();

      std::memcpy(copy.data(), chunkBytes.constData(), copy.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
      const auto c1 = Clock::now();

      const double path = seconds(b1 - b0);
      const double tap = std::max(seconds(a1 - a0), 1e-9);
      added.push_back((path - tap) * 1000.0);
      toTap.push_back(path / tap);
      toMemcpy.push_back(path / std::max(seconds(c1 - b1), 1e-9));
    }
    expected = *chunks;
  }
  spread(state, "added_ms", added);
  spread(state, "ratio_to_tap", toTap);
  spread(state, "ratio_to_memcpy", toMemcpy);
  state.counters["chunks"] = static_cast<double>(expected);
  uplink.systemFinished();
  reader.cancel();
  auto stopping = quor::TaskHandle::start([&](quor::CancellationToken) -> QCoro::Task<void> {
    auto s = source.stop();
    co_await std::move(s);
  });
  pump([&] { return stopping.isFinished(); });
}
BENCHMARK(BroadcastPathAdded)->Iterations(100)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
