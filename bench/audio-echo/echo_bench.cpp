// Echo cancelling judged from the signals: far-end speech played through synthetic rooms into the
// microphone with a local talker, run through the capture's microphone path down to the 16 kHz
// chunks the speech service gets. Also what that path costs next to the canceller alone, and how
// late a click at the microphone reaches the chunk stream.
//
// Each benchmark runs once and reports its figures as counters; a figure off its target puts
// "below target" in the label.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "QuorAudio/aec-bridge/aec3_bridge.h"
#include "bench/audio-echo/capture_path.h"
#include "bench/audio-echo/echo_room.h"

namespace quor::echobench {
namespace {

constexpr double kFarLevelDb = -20;   // what the loudspeaker plays
constexpr double kNearLevelDb = -26;  // the local talker at the microphone
constexpr double kNoiseDb = -70;      // the microphone's background
constexpr double kSettleSeconds = 5;  // the canceller's time to converge, not judged

constexpr double kErleTargetDb = 25;
constexpr double kDoubleTalkLimitDb = 6;
constexpr double kCostLimit = 1.3;
constexpr double kLatencyMarginMs = 30;

struct Voices {
  std::vector<float> far;
  std::vector<float> near;
};

const Voices& voices() {
  static const Voices v = [] {
    Voices made;
    made.far = speak("en-us+m3",
                     {"Good morning everyone, thank you for joining the call today.",
                      "Let us go over the numbers from the last quarter before we start.",
                      "The shipment left the warehouse on Monday and should arrive on Friday.",
                      "If anyone has questions about the schedule, please raise them now.",
                      "We moved the review to next week because two people were travelling.",
                      "The new office opens in March, and the old one closes in June."},
                     kFarLevelDb);
    made.near = speak("en+f3",
                      {"Sorry, could you repeat the last part about the delivery date?",
                       "I think the budget for the second half still needs a decision.",
                       "My team can take over the testing if that helps everybody.",
                       "Yes, that works for me, let us talk again on Thursday afternoon."},
                      kNearLevelDb);
    return made;
  }();
  return v;
}

// Convergence on the far end, then every kind of turn, twice.
const std::vector<Stretch>& timeline() {
  static const std::vector<Stretch> t = {
      {Talk::farOnly, 6}, {Talk::nearOnly, 3}, {Talk::farOnly, 5},
      {Talk::both, 5},    {Talk::farOnly, 4},  {Talk::nearOnly, 3},
      {Talk::both, 5},    {Talk::farOnly, 5},  {Talk::silence, 1}};
  return t;
}

bool haveSpeech(benchmark::State& state) {
  if (!voices().far.empty() && !voices().near.empty()) return true;
  state.SkipWithError("espeak-ng cannot speak here");
  return false;
}

Room roomOf(const benchmark::State& state) {
  return Room{static_cast<double>(state.range(0)), static_cast<double>(state.range(1)),
              kNearLevelDb - kFarLevelDb + static_cast<double>(state.range(2)),
              static_cast<unsigned>(state.range(0) * 1000 + state.range(1) + state.range(3))};
}

void report(benchmark::State& state, const EchoFigures& f) {
  state.counters["erle_dB"] = f.erleDb;
  state.counters["dt_near_dB"] = f.doubleTalkDb;
  state.counters["dt_level_dB"] = f.doubleTalkLevelDb;
  state.counters["dt_within6"] = f.withinShare;
  state.counters["near_only_dB"] = f.nearOnlyDb;
  state.counters["lag_ms"] = static_cast<double>(f.lag) / 16.0;
}

// Args: echo delay (ms), RT60 (ms), echo level over the near talker at the microphone (dB), seed.
// The rooms an earlier tuning was fitted to; the echo sweep (echo_sweep.cpp) is the one to tune on.
void EchoThroughRoom(benchmark::State& state) {
  if (!haveSpeech(state)) return;
  const Room room = roomOf(state);
  const auto conversation =
      converse(timeline(), voices().far, voices().near, room, kNoiseDb, room.seed + 1);
  EchoFigures f;
  for (auto _ : state) {
    const auto path = runPath(conversation.far, conversation.mic);
    f = judge(conversation, path->samples(), kSettleSeconds);
  }
  report(state, f);
  if (f.erleDb < kErleTargetDb || std::abs(f.doubleTalkDb) > kDoubleTalkLimitDb) {
    state.SetLabel("below target");
  }
}
BENCHMARK(EchoThroughRoom)
    ->ArgNames({"delay_ms", "rt60_ms", "echo_over_near_dB", "seed"})
    ->ArgsProduct({{30}, {100, 300, 600}, {0}, {0, 1}})
    ->ArgsProduct({{50, 100}, {600}, {0}, {0, 1}})
    ->ArgsProduct({{80}, {300}, {0, 10}, {0, 1}})
    ->ArgsProduct({{120}, {450}, {0}, {0, 1}})
    ->ArgsProduct({{200}, {150, 600}, {0}, {0, 1}})
    ->Args({200, 600, 10, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same measurement on other rooms of the same kind: other delays and RT60s of the same range,
// other seeds. The targets hold for any such room, so these figures count as much. Seeds 4 and 5
// were only checked against, never tuned on.
void EchoThroughHeldOutRoom(benchmark::State& state) { EchoThroughRoom(state); }
BENCHMARK(EchoThroughHeldOutRoom)
    ->ArgNames({"delay_ms", "rt60_ms", "echo_over_near_dB", "seed"})
    ->ArgsProduct({{40}, {250}, {0, 10}, {2, 3}})
    ->ArgsProduct({{45}, {600}, {0, 10}, {2, 3}})
    ->ArgsProduct({{60}, {500}, {0, 10}, {2, 3}})
    ->ArgsProduct({{75}, {150}, {0, 10}, {2, 3}})
    ->ArgsProduct({{90}, {400}, {0, 10}, {2, 3}})
    ->ArgsProduct({{110}, {550}, {0, 10}, {2, 3}})
    ->ArgsProduct({{130}, {200}, {0, 10}, {2, 3}})
    ->ArgsProduct({{150}, {350}, {0, 10}, {2, 3}})
    ->ArgsProduct({{160}, {600}, {0, 10}, {2, 3}})
    ->ArgsProduct({{180}, {450}, {0, 10}, {2, 3}})
    ->ArgsProduct({{190}, {100}, {0, 10}, {2, 3}})
    ->ArgsProduct({{35, 65, 85, 125, 145, 170}, {600}, {0, 10}, {4, 5}})
    ->ArgsProduct({{55, 100, 140, 195}, {200, 450}, {0, 10}, {4, 5}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The same measurement with the canceller switched off: the microphone path passes the echo
// unchanged, so ERLE and the near-end figures must come out near 0 dB. This checks the
// measurement, not the canceller.
void EchoUncancelled(benchmark::State& state) {
  if (!haveSpeech(state)) return;
  const Room room = roomOf(state);
  const auto conversation =
      converse(timeline(), voices().far, voices().near, room, kNoiseDb, room.seed + 1);
  EchoFigures f;
  for (auto _ : state) {
    const auto path = runPath(conversation.far, conversation.mic, false);
    f = judge(conversation, path->samples(), kSettleSeconds);
  }
  report(state, f);
  if (std::abs(f.erleDb) > 1 || std::abs(f.nearOnlyDb) > 1) state.SetLabel("measurement off");
}
BENCHMARK(EchoUncancelled)
    ->ArgNames({"delay_ms", "rt60_ms", "echo_over_near_dB", "seed"})
    ->Args({80, 300, 0, 0})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// 600 s through the whole path and, block by block in the same run, through a bare canceller as
// the path runs it and through one with the library's default configuration: the tuning makes the
// canceller itself dearer, which the ratio to the bare tuned canceller alone would hide.
void CapturePathCost(benchmark::State& state) {
  if (!haveSpeech(state)) return;
  const Room room{120, 400, kNearLevelDb - kFarLevelDb, 7};
  const auto piece = converse(timeline(), voices().far, voices().near, room, kNoiseDb, 8);
  const std::size_t blocks = 600 * 100;
  const std::size_t pieceBlocks = piece.mic.size() / kBlock;

  std::vector<double> pathUs(blocks);
  std::vector<double> aecUs(blocks);
  std::vector<double> defaultUs(blocks);
  for (auto _ : state) {
    auto path = MicrophonePath::create(false);
    Aec3Handle* bare = aec3_create_tuned(48000, 1, 0, 1, 0, -1, EchoCanceller::captureTuning());
    Aec3Handle* library = aec3_create(48000, 1, 0, 1, 0, -1, 0);
    if (bare == nullptr || library == nullptr) {
      aec3_destroy(bare);
      aec3_destroy(library);
      state.SkipWithError("aec3_create failed");
      return;
    }
    std::vector<float> out(kBlock);
    using Clock = std::chrono::steady_clock;
    for (std::size_t b = 0; b < blocks; ++b) {
      const std::size_t at = (b % pieceBlocks) * kBlock;
      const float* far = piece.far.data() + at;
      const float* mic = piece.mic.data() + at;
      const auto runPathBlock = [&] {
        const auto t0 = Clock::now();
        path->step(far, mic);
        pathUs[b] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      };
      const auto runBare = [&](Aec3Handle* handle, std::vector<double>& us) {
        const auto t0 = Clock::now();
        aec3_render(handle, far);
        aec3_capture(handle, mic, out.data());
        us[b] = std::chrono::duration<double, std::micro>(Clock::now() - t0).count();
      };
      // Rotate who goes first so that none always finds the caches warm.
      switch (b % 3) {
        case 0:
          runPathBlock();
          runBare(bare, aecUs);
          runBare(library, defaultUs);
          break;
        case 1:
          runBare(bare, aecUs);
          runBare(library, defaultUs);
          runPathBlock();
          break;
        default:
          runBare(library, defaultUs);
          runPathBlock();
          runBare(bare, aecUs);
          break;
      }
    }
    benchmark::DoNotOptimize(path->chunks());
    aec3_destroy(bare);
    aec3_destroy(library);
  }
  const auto p = percentiles(pathUs);
  const auto a = percentiles(aecUs);
  const auto d = percentiles(defaultUs);
  state.counters["path_p50_us"] = p.p50;
  state.counters["path_p99_us"] = p.p99;
  state.counters["path_max_us"] = p.max;
  state.counters["aec_p50_us"] = a.p50;
  state.counters["aec_p99_us"] = a.p99;
  state.counters["aec_max_us"] = a.max;
  state.counters["default_aec_p50_us"] = d.p50;
  state.counters["default_aec_p99_us"] = d.p99;
  state.counters["cost_ratio"] = p.total / a.total;
  state.counters["cost_vs_default_aec"] = p.total / d.total;
  state.counters["p99_ratio"] = p.p99 / a.p99;
  state.counters["path_core_pct"] = p.total / (blocks * 10000.0) * 100;
  if (p.total / a.total > kCostLimit || p.total / d.total > kCostLimit) {
    state.SetLabel("below target");
  }
}
BENCHMARK(CapturePathCost)->Iterations(1)->Unit(benchmark::kSecond);

// Clicks at the microphone, one every 0.5 s and 2.5 ms later each time against the 100 ms chunk
// grid, so that together they meet every phase of it. A click has reached the chunk stream when
// the chunk holding its first loud sample is emitted.
void ClickLatency(benchmark::State& state) {
  constexpr std::size_t kClicks = 40;
  constexpr double kThreshold = 0.02;
  const std::size_t spacing = 24000 + 120;
  const std::size_t first = 96000;  // 2 s in
  const std::size_t length = ((first + kClicks * spacing + 48000) / kBlock) * kBlock;
  std::vector<float> far(length, 0.0f);
  std::vector<float> mic(length);
  std::mt19937 random(3);
  std::normal_distribution<double> noise(0.0, std::pow(10.0, kNoiseDb / 20.0));
  for (auto& s : mic) s = static_cast<float>(noise(random));
  std::vector<std::size_t> clicks;
  for (std::size_t k = 0; k < kClicks; ++k) {
    const std::size_t at = first + k * spacing;
    clicks.push_back(at);
    for (std::size_t i = 0; i < 48; ++i) mic[at + i] += (i < 24 ? 0.5f : -0.5f);
  }

  struct Reach {
    double worstMs = 0;
    double bestMs = 1e9;
    bool reached = true;
  };
  const auto reach = [&](const MicrophonePath& path) {
    Reach r;
    const auto& out = path.samples();
    const auto& emitted = path.emittedAfter();
    for (const auto at : clicks) {
      // Search from the click's own time on: nothing leaves the path before it went in.
      std::size_t j = at / 3;
      while (j < out.size() && std::abs(out[j]) < kThreshold) ++j;
      if (j >= out.size() || j / 1600 >= emitted.size()) {
        r.reached = false;
        return r;
      }
      const double clickMs = static_cast<double>(at) / 48.0;
      const double emittedMs = static_cast<double>(emitted[j / 1600]) * 10.0;
      r.worstMs = std::max(r.worstMs, emittedMs - clickMs);
      r.bestMs = std::min(r.bestMs, emittedMs - clickMs);
    }
    return r;
  };

  Reach capture;
  for (auto _ : state) capture = reach(*runPath(far, mic));
  if (!capture.reached) {
    state.SkipWithError("a click never reached the chunks");
    return;
  }
  state.counters["worst_ms"] = capture.worstMs;
  state.counters["best_ms"] = capture.bestMs;
  state.counters["limit_ms"] = 100 + kLatencyMarginMs;
  if (capture.worstMs > 100 + kLatencyMarginMs) state.SetLabel("below target");
}
BENCHMARK(ClickLatency)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quor::echobench
