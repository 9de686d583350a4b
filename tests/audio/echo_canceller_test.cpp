#include "QuorAudio/aec-bridge/echo_canceller.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <numbers>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "QuorAudio/aec-bridge/aec3_bridge.h"
#include "tests/audio/signal_helpers.h"

namespace quor {
namespace {

constexpr std::size_t kFrame = 480;
constexpr std::size_t kRate = 48000;

std::unique_ptr<EchoCanceller> makeCanceller() {
  auto made = EchoCanceller::create(EchoCanceller::captureTuning());
  EXPECT_TRUE(made.has_value());
  return made ? std::move(*made) : nullptr;
}

// Band-limited noise under a syllable-like envelope: close enough to speech for the canceller.
std::vector<float> speechLike(std::size_t count, unsigned seed, double level,
                              double syllablesPerSecond = 3.1) {
  std::mt19937 random(seed);
  std::normal_distribution<double> noise(0.0, 1.0);
  std::vector<float> v(count);
  double low = 0;
  double high = 0;
  double previous = 0;
  for (std::size_t i = 0; i < count; ++i) {
    const double x = noise(random);
    low += 0.25 * (x - low);                // lowpass around 2 kHz
    high = 0.98 * (high + low - previous);  // highpass around 150 Hz
    previous = low;
    const double t = static_cast<double>(i) / kRate;
    const double envelope = std::pow(std::sin(std::numbers::pi * syllablesPerSecond * t), 2);
    v[i] = static_cast<float>(level * envelope * high);
  }
  return v;
}

// The far end as it comes back into the microphone: 60 ms later, through a decaying response.
std::vector<float> echoOf(const std::vector<float>& far, std::size_t delay) {
  std::mt19937 random(7);
  std::normal_distribution<double> tap(0.0, 1.0);
  std::vector<double> response(800);  // about 17 ms of decay
  for (std::size_t k = 0; k < response.size(); ++k) {
    response[k] = 0.1 * tap(random) * std::exp(-static_cast<double>(k) / 200.0);
  }
  response[0] = 0.5;
  std::vector<float> echo(far.size(), 0.0f);
  for (std::size_t i = delay; i < far.size(); ++i) {
    double sum = 0;
    const std::size_t taps = std::min(response.size(), i - delay + 1);
    for (std::size_t k = 0; k < taps; ++k) sum += response[k] * far[i - delay - k];
    echo[i] = static_cast<float>(sum);
  }
  return echo;
}

double decibels(double numerator, double denominator) {
  return 10 * std::log10(numerator / denominator);
}

// Judged from the signals only, never from the canceller's own statistics.
TEST(EchoCanceller, RemovesAnEchoAndLetsTheNearEndThrough) {
  auto aec = makeCanceller();
  ASSERT_TRUE(aec);
  const std::size_t farSeconds = 8;
  const std::size_t nearSeconds = 3;
  const std::size_t total = (farSeconds + nearSeconds) * kRate;
  auto far = speechLike(total, 1, 0.3);
  std::fill(far.begin() + farSeconds * kRate, far.end(), 0.0f);
  const auto echo = echoOf(far, 2880);
  const auto nearTalker = speechLike(total, 2, 0.2);
  std::vector<float> mic(total);
  std::vector<float> out(total);
  for (std::size_t i = 0; i < total; ++i) {
    mic[i] = echo[i] + (i >= farSeconds * kRate ? nearTalker[i] : 0.0f);
  }
  for (std::size_t at = 0; at + kFrame <= total; at += kFrame) {
    ASSERT_TRUE(aec->processReverse(far.data() + at, kFrame));
    ASSERT_TRUE(aec->processCapture(mic.data() + at, kFrame, out.data() + at, kFrame));
  }
  const std::size_t from = 4 * kRate;
  const std::size_t to = farSeconds * kRate;
  const double erle = decibels(test::energy(mic, from, to), test::energy(out, from, to));
  EXPECT_GT(erle, 20.0);
  RecordProperty("erleDb", std::to_string(erle));

  const std::size_t nearFrom = (farSeconds + 1) * kRate;
  const double nearGain = decibels(test::energy(out, nearFrom), test::energy(mic, nearFrom));
  RecordProperty("nearEndGainDb", std::to_string(nearGain));
  EXPECT_GT(nearGain, -3.0);
  EXPECT_LT(nearGain, 1.0);
}

// A room's echo: 40 ms late, then a diffuse tail decaying by 60 dB over 300 ms, every fourth
// sample a reflection so that the convolution stays cheap.
std::vector<float> reverberantEchoOf(const std::vector<float>& far, double gain) {
  constexpr std::size_t kDelay = 1920;
  constexpr std::size_t kTail = 14400;
  constexpr std::size_t kStride = 4;
  std::mt19937 random(11);
  std::normal_distribution<double> tap(0.0, 1.0);
  std::vector<double> response(kTail / kStride);
  double total = 0;
  for (std::size_t k = 0; k < response.size(); ++k) {
    response[k] = tap(random) * std::pow(1e-3, static_cast<double>(k * kStride) / kTail);
    total += response[k] * response[k];
  }
  for (auto& r : response) r *= gain / std::sqrt(total);
  std::vector<float> echo(far.size(), 0.0f);
  for (std::size_t i = kDelay; i < far.size(); ++i) {
    double sum = 0;
    const std::size_t reach = (i - kDelay) / kStride + 1;
    for (std::size_t k = 0; k < std::min(response.size(), reach); ++k) {
      sum += response[k] * far[i - kDelay - k * kStride];
    }
    echo[i] = static_cast<float>(sum);
  }
  return echo;
}

// Both talk after the canceller has converged on the far end alone, in a reverberant room with the
// echo as loud as the near talker: the echo still goes and the near talker still comes through,
// judged by the part of the output that follows the near-end signal. The capture's firmer
// suppressor keeps less of the near talker than the library's own here (about -23 against
// -12 dB); that is recorded, not promised.
TEST(EchoCanceller, KeepsTheNearTalkerWhileBothTalk) {
  const std::size_t farAlone = 8 * kRate;
  const std::size_t total = farAlone + 4 * kRate;
  const auto far = speechLike(total, 5, 0.3);
  const auto echo = reverberantEchoOf(far, 1.0);
  auto nearTalker = speechLike(total, 6, 0.3, 2.3);
  std::fill(nearTalker.begin(), nearTalker.begin() + farAlone, 0.0f);
  std::vector<float> mic(total);
  for (std::size_t i = 0; i < total; ++i) mic[i] = echo[i] + nearTalker[i];
  struct Kept {
    double erle;
    double nearGain;
  };
  const auto run = [&](const std::optional<Aec3Tuning>& tuning) {
    auto aec = std::move(*EchoCanceller::create(tuning));
    std::vector<float> out(total);
    for (std::size_t at = 0; at + kFrame <= total; at += kFrame) {
      EXPECT_TRUE(aec->processReverse(far.data() + at, kFrame));
      EXPECT_TRUE(aec->processCapture(mic.data() + at, kFrame, out.data() + at, kFrame));
    }
    const double erle =
        decibels(test::energy(mic, 5 * kRate, farAlone), test::energy(out, 5 * kRate, farAlone));
    // The canceller's band splitting delays its output a little; the near end is found at its
    // lag.
    const std::size_t from = farAlone + kRate;
    const std::size_t to = total - kFrame;
    double cross = 0;
    for (std::size_t lag = 0; lag < kFrame; ++lag) {
      double sum = 0;
      for (std::size_t i = from; i < to; ++i) sum += double(out[i + lag]) * nearTalker[i];
      cross = std::max(cross, sum);
    }
    return Kept{erle, 20 * std::log10(std::max(cross / test::energy(nearTalker, from, to), 1e-6))};
  };
  const auto tuned = run(EchoCanceller::captureTuning());
  const auto stock = run(std::nullopt);
  RecordProperty("erleDb", std::to_string(tuned.erle));
  RecordProperty("stockErleDb", std::to_string(stock.erle));
  RecordProperty("nearEndGainDb", std::to_string(tuned.nearGain));
  RecordProperty("stockNearEndGainDb", std::to_string(stock.nearGain));
  EXPECT_GT(tuned.erle, 20.0);
  EXPECT_GT(tuned.nearGain, -30.0);
}

TEST(EchoCanceller, RefusesFramesOfTheWrongLength) {
  auto aec = makeCanceller();
  std::vector<float> in(481, 0.5f);
  for (const std::int64_t count : {479, 481, 0}) {
    std::vector<float> out(481, 9.0f);
    EXPECT_FALSE(aec->processCapture(in.data(), count, out.data(), count)) << count;
    EXPECT_FALSE(aec->processCapture(in.data(), 480, out.data(), count)) << count;
    EXPECT_EQ(out, std::vector<float>(481, 9.0f));
    EXPECT_FALSE(aec->processReverse(in.data(), count));
  }
  std::vector<float> out(480, 9.0f);
  EXPECT_FALSE(aec->processCapture(nullptr, 480, out.data(), 480));
  EXPECT_FALSE(aec->processCapture(in.data(), 480, nullptr, 480));
  EXPECT_EQ(out, std::vector<float>(480, 9.0f));
}

TEST(EchoCanceller, PassesAudioThroughWhileDisabled) {
  auto aec = makeCanceller();
  ASSERT_TRUE(aec->isEnabled());
  aec->disable();
  aec->disable();
  EXPECT_FALSE(aec->isEnabled());
  const auto in = test::sine(440, kRate, kFrame, 0.5);
  std::vector<float> out(kFrame, 9.0f);
  EXPECT_FALSE(aec->processCapture(in.data(), kFrame, out.data(), kFrame));
  EXPECT_EQ(out, in);
  auto same = in;
  EXPECT_FALSE(aec->processCapture(same.data(), kFrame, same.data(), kFrame));
  EXPECT_EQ(same, in);
  EXPECT_FALSE(aec->processReverse(in.data(), kFrame));
  EXPECT_EQ(aec->stats(), (EchoCancellerStats{0, 0}));

  ASSERT_TRUE(aec->enable().has_value());
  EXPECT_TRUE(aec->isEnabled());
  EXPECT_TRUE(aec->processCapture(in.data(), kFrame, out.data(), kFrame));
  ASSERT_TRUE(aec->enable().has_value());
  EXPECT_TRUE(aec->isEnabled());
}

TEST(EchoCanceller, FreshProcessorHasNoEstimatesYet) {
  for (const auto& tuning :
       {std::optional<Aec3Tuning>{}, std::optional<Aec3Tuning>{EchoCanceller::captureTuning()}}) {
    auto made = EchoCanceller::create(tuning);
    ASSERT_TRUE(made.has_value());
    EXPECT_EQ((*made)->stats(), (EchoCancellerStats{-1, -1}));
  }
}

// Which configuration a processor runs shows in what it makes of the same signal: without a filter
// count or tuning it is the library's own, the same as its default configuration given explicitly
// (five delay filters) or an empty tuning; the capture's tuning is another one.
TEST(EchoCanceller, TheBridgeBuildsTheLibraryDefaultUnlessTuned) {
  const std::size_t total = 4 * kRate;
  const auto far = speechLike(total, 3, 0.3);
  const auto echo = echoOf(far, 2880);
  const auto run = [&](Aec3Handle* handle) {
    std::vector<float> out(total);
    EXPECT_NE(handle, nullptr);
    if (handle == nullptr) return out;
    for (std::size_t at = 0; at + kFrame <= total; at += kFrame) {
      EXPECT_EQ(aec3_render(handle, far.data() + at), 0);
      aec3_capture(handle, echo.data() + at, out.data() + at);
    }
    aec3_destroy(handle);
    return out;
  };
  const auto stock = run(aec3_create(48000, 1, 0, 1, 0, -1, 0));
  EXPECT_EQ(stock, run(aec3_create(48000, 1, 0, 1, 0, -1, 5)));
  EXPECT_EQ(stock, run(aec3_create_tuned(48000, 1, 0, 1, 0, -1, Aec3Tuning{})));
  EXPECT_NE(stock, run(aec3_create_tuned(48000, 1, 0, 1, 0, -1, EchoCanceller::captureTuning())));
}

// A real-time thread keeps calling, paced like a device callback, while the control side swaps
// processors in and out: no call may ever see a destroyed processor. One thread feeds both sides
// because the library's own render-to-capture hand-over is invisible to the thread sanitizer.
TEST(EchoCanceller, SwapsProcessorsUnderRunningCalls) {
  auto aec = makeCanceller();
  std::atomic<bool> done = false;
  std::atomic<int> calls = 0;
  const auto far = speechLike(kFrame, 3, 0.3);
  std::thread realtime([&] {
    std::vector<float> out(kFrame);
    while (!done) {
      aec->processReverse(far.data(), kFrame);
      aec->processCapture(far.data(), kFrame, out.data(), kFrame);
      aec->stats();
      ++calls;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  for (int round = 0; round < 10; ++round) {
    aec->disable();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(aec->enable().has_value());
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    aec->reset();
  }
  done = true;
  realtime.join();
  EXPECT_TRUE(aec->isEnabled());
  EXPECT_GT(calls.load(), 0);
}

// Calls that overlap without a gap must not hold a swap up: the control side waits only for the
// calls that began before it, so many swaps finish while two threads keep calling flat out. Both
// only capture: the library's render-to-capture hand-over across threads is invisible to the
// thread sanitizer.
TEST(EchoCanceller, SwapsFinishWhileCallsOverlapWithoutAGap) {
  auto aec = makeCanceller();
  std::atomic<bool> done = false;
  std::atomic<long> calls = 0;
  const auto far = speechLike(kFrame, 4, 0.3);
  const auto call = [&] {
    std::vector<float> out(kFrame);
    while (!done) {
      aec->processCapture(far.data(), kFrame, out.data(), kFrame);
      aec->stats();
      ++calls;
    }
  };
  std::thread first(call);
  std::thread second(call);
  while (calls < 10) std::this_thread::yield();
  auto swaps = std::async(std::launch::async, [&] {
    for (int round = 0; round < 100; ++round) {
      aec->disable();
      if (!aec->enable().has_value()) return false;
    }
    return true;
  });
  const bool finished = swaps.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Stopping the callers lets a stuck swap end, so the threads can always be joined.
  done = true;
  first.join();
  second.join();
  EXPECT_TRUE(finished);
  EXPECT_TRUE(swaps.get());
  EXPECT_TRUE(aec->isEnabled());
}

}  // namespace
}  // namespace quor
