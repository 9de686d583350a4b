/*
 * Runs a simulated audio platform through scripted devices and checks what its streams deliver.
 * Each test adds devices, opens and starts streams, then moves simulated time with advance and
 * reads the results straight afterwards, without waiting. Stream and signal callbacks write into
 * locals captured by reference, so those locals are declared before the stream or watch that uses
 * them and outlive it. The hung start is the exception to simulated time: it needs a second thread
 * and a wall-clock deadline.
 */
#include "QuorAudio/platform/simulated_audio_platform.h"

#include "core/interpreter/interpreter_routes.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// A block of 480 frames at 48000 Hz lasts 10 ms, so an advance of 100 ms means ten callbacks.
SimulatedDeviceConfig speakers() {
  return {"speakers", OutputKindPolicy::kBuiltIn, 0, 2, 48000, 0, 480, {}};
}
// The mirror of the speakers: two input channels and no output. The defaults give the same 10 ms
// block; ppm bends the device's own clock, so 200 ppm adds 96 frames to the 480000 of ten seconds.
SimulatedDeviceConfig microphone(double ppm = 0, std::int64_t block = 480, double rate = 48000) {
  return {"mic", OutputKindPolicy::kUsb, 2, 0, rate, ppm, block, {}};
}

// Filled from inside the input callback through a reference, so it has to outlive the stream that
// record returns.
struct Captured {
  std::vector<float> mono;
  std::int64_t callbacks = 0;
};

// Opens the default input and keeps channel 0 of what it delivers.
std::unique_ptr<AudioIoStream> record(SimulatedAudioPlatform& sim, Captured& into,
                                      std::function<void()> changed = {}) {
  // With no device named, the platform's default input is opened, so a microphone must have been
  // added first.
  auto stream = sim.openInput(
      std::nullopt, 480,
      [&into](const PcmBufferList& list) {
        const auto& b = list.buffers[0];
        const auto* data = static_cast<const float*>(b.data);
        // Samples are interleaved: with two channels, channel 0 sits at indexes 0, 2, 4 and so on.
        for (std::uint32_t i = 0; i < list.frames; ++i) {
          into.mono.push_back(data[i * b.channels]);
        }
        into.callbacks += 1;
      },
      std::move(changed));
  // EXPECT rather than ASSERT, because a fatal gtest assertion can only return from a void
  // function.
  EXPECT_TRUE(stream.has_value());
  EXPECT_TRUE((*stream)->start().has_value());
  return std::move(*stream);
}

TEST(SimulatedAudioPlatform, DeviceClocksDeliverTheirRateWithDrift) {
  struct Case {
    std::int64_t block;
    double ppm;
  };
  // The cases mix block sizes that divide ten seconds evenly (256, 480) with ones that do not, and
  // clocks that run fast, slow and true.
  for (const Case c :
       {Case{256, 0}, Case{480, 200}, Case{512, -200}, Case{1024, 200}, Case{441, 0}}) {
    SimulatedAudioPlatform sim;
    sim.addDevice(microphone(c.ppm, c.block));
    Captured got;
    auto stream = record(sim, got);
    sim.advance(10s);
    // For 512 frames at -200 ppm this is 479904. Only 937 whole blocks fit, which is 479744 frames
    // or 160 short, hence the tolerance of one block.
    const double expected = 480000.0 * (1.0 + c.ppm * 1e-6);
    EXPECT_NEAR(static_cast<double>(got.mono.size()), expected, static_cast<double>(c.block))
        << "block " << c.block << " ppm " << c.ppm;
    // A device delivers whole blocks; the started one stays pending rather than arriving short.
    EXPECT_EQ(got.mono.size() % static_cast<std::size_t>(c.block), 0u);
  }
}

TEST(SimulatedAudioPlatform, ScriptedToneArrivesSampleExact) {
  SimulatedAudioPlatform sim;
  const auto mic = sim.addDevice(microphone());
  const auto tone = ScriptedSignal::tone(1000, 0.5f);
  sim.setInputSignal(mic, tone);
  Captured got;
  auto stream = record(sim, got);
  sim.advance(100ms);
  ASSERT_EQ(got.mono.size(), 4800u);
  for (std::size_t i = 0; i < got.mono.size(); ++i) {
    // Exact float equality is intended: captured frame i must be the signal evaluated at frame i,
    // with no offset, gain or resampling in between.
    ASSERT_EQ(got.mono[i], tone.at(static_cast<std::int64_t>(i), 48000)) << i;
  }
}

TEST(SimulatedAudioPlatform, WhatTheSpeakersPlayEchoesIntoTheMicrophoneAfterTheDelay) {
  SimulatedAudioPlatform sim;
  sim.addDevice(speakers());
  sim.addDevice(microphone());
  sim.setRoomEcho(RoomEcho{30ms, 0.5f, 0.5f, 0});
  std::int64_t renderedFrames = 0;
  auto out = sim.openOutput(std::nullopt, 480, [&](float* output, std::int64_t frames) {
    // A single impulse in the very first frame. The running count makes later blocks silent, so
    // whatever the microphone hears can be dated to frame 0.
    for (std::int64_t i = 0; i < frames; ++i) output[i] = (renderedFrames + i == 0) ? 1.0f : 0.0f;
    renderedFrames += frames;
  });
  ASSERT_TRUE(out.has_value());
  ASSERT_TRUE((*out)->start().has_value());
  Captured got;
  auto in = record(sim, got);
  sim.advance(200ms);
  // The impulse is the sole source of sound, so the largest captured sample is its echo and its
  // index is the delay.
  const auto peak = std::max_element(got.mono.begin(), got.mono.end());
  ASSERT_NE(peak, got.mono.end());
  EXPECT_FLOAT_EQ(*peak, 0.5f);
  // 30 ms at 48 frames per ms is frame 1440, give or take two.
  EXPECT_NEAR(static_cast<double>(peak - got.mono.begin()), 30 * 48, 2);
}

TEST(SimulatedAudioPlatform, InjectedFailuresHitOnlyTheirStepAndDevice) {
  SimulatedAudioPlatform sim;
  const auto a = sim.addDevice(speakers());
  auto b_config = speakers();
  b_config.uid = "other";
  const auto b = sim.addDevice(b_config);
  // The failure is bound to b, so starting A first must neither fail nor use it up.
  sim.failNext(SimulatedStep::startOutput, AudioError::captureFailed("boom"), b);
  auto onA = sim.openOutput(a, 480, [](float*, std::int64_t) {});
  ASSERT_TRUE(onA.has_value());
  EXPECT_TRUE((*onA)->start().has_value());
  auto onB = sim.openOutput(b, 480, [](float*, std::int64_t) {});
  ASSERT_TRUE(onB.has_value());
  EXPECT_EQ((*onB)->start().error(), AudioError::captureFailed("boom"));
  // One-shot.
  EXPECT_TRUE((*onB)->start().has_value());

  // Without a device, the failure applies to the next tap opened.
  sim.failNext(SimulatedStep::openTap, AudioError::permissionDenied());
  EXPECT_EQ(sim.openSystemTap({}, {}).error(), AudioError::permissionDenied());
  // Both devices are speakers, so there is no default input to open.
  EXPECT_EQ(sim.openInput(std::nullopt, 480, {}, {}).error(), AudioError::unavailable());
}

TEST(SimulatedAudioPlatform, AHungStartWaitsUntilReleased) {
  SimulatedAudioPlatform sim;
  sim.addDevice(speakers());
  sim.hangNext(SimulatedStep::startOutput);
  auto out = sim.openOutput(std::nullopt, 480, [](float*, std::int64_t) {});
  ASSERT_TRUE(out.has_value());
  // Set by the starter thread and read by the test thread, hence atomic.
  std::atomic<bool> returned = false;
  std::thread starter([&] {
    (void)(*out)->start();
    returned = true;
  });
  // Bounds the wait: if the start never hangs, the test fails at the next check instead of
  // spinning forever.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (sim.heldSteps() == 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  // The checks come after the step is seen as held; before that, an unset flag might just mean
  // that the thread had not run yet.
  EXPECT_EQ(sim.heldSteps(), 1U);
  EXPECT_FALSE(returned.load());
  // Must precede the join, which would otherwise wait for a start that never returns.
  sim.releaseHangs();
  starter.join();
  EXPECT_TRUE(returned.load());
  EXPECT_EQ(sim.heldSteps(), 0U);
}

TEST(SimulatedAudioPlatform, RemovedDeviceStopsItsStreamsAndAnnouncesTheChange) {
  SimulatedAudioPlatform sim;
  const auto out = sim.addDevice(speakers());
  const auto mic = sim.addDevice(microphone());
  int outputChanges = 0;
  auto watch = sim.watch(AudioPlatformSignal::defaultOutputChanged, [&] { ++outputChanges; });
  int configurationChanges = 0;
  Captured got;
  auto in = record(sim, got, [&] { ++configurationChanges; });
  sim.advance(50ms);
  // A snapshot from before the removal: an unchanged count afterwards shows that the stream went
  // quiet.
  const auto before = got.callbacks;
  sim.removeDevice(mic);
  sim.advance(50ms);
  EXPECT_EQ(got.callbacks, before);
  EXPECT_EQ(configurationChanges, 1);
  EXPECT_EQ(sim.defaultInputDevice(), std::nullopt);

  sim.removeDevice(out);
  EXPECT_EQ(outputChanges, 1);
  // Dropping the handle ends the subscription, so the new device and the changed default below
  // leave the count at 1.
  watch.reset();
  sim.addDevice(speakers());
  sim.setDefaultOutput(std::nullopt);
  EXPECT_EQ(outputChanges, 1);
}

TEST(SimulatedAudioPlatform, StalledOrRestartedTapStopsCallingButKeepsTicking) {
  SimulatedAudioPlatform sim;
  sim.addDevice(speakers());
  std::int64_t io = 0;
  std::int64_t ticks = 0;
  // Two callbacks: one receives audio, the other just ticks, which lets a stalled tap be told from
  // a stopped one.
  auto tap = sim.openSystemTap({}, {[&](const PcmBufferList&) { ++io; }, [&] { ++ticks; }});
  ASSERT_TRUE(tap.has_value());
  ASSERT_TRUE((*tap)->start().has_value());
  sim.advance(100ms);
  EXPECT_EQ(io, 10);
  EXPECT_EQ(ticks, 10);
  sim.setTapStalled(true);
  sim.advance(100ms);
  EXPECT_EQ(io, 10);
  EXPECT_EQ(ticks, 20);
  sim.setTapStalled(false);
  sim.advance(100ms);
  EXPECT_EQ(io, 20);

  int restarts = 0;
  auto watch = sim.watch(AudioPlatformSignal::serviceRestarted, [&] { ++restarts; });
  // Unlike a stall, this tap gets no audio again here, while its ticks go on.
  sim.restartService();
  sim.advance(100ms);
  EXPECT_EQ(restarts, 1);
  EXPECT_EQ(io, 20);
  (*tap)->stop();
  sim.advance(100ms);
  // Four running periods of ten ticks each; the period after stop adds none.
  EXPECT_EQ(ticks, 40);
}

TEST(SimulatedAudioPlatform, OutputsPinnedToADeviceStayThereWhenTheDefaultMoves) {
  SimulatedAudioPlatform sim;
  const auto first = sim.addDevice(speakers());
  auto second_config = speakers();
  second_config.uid = "headphones";
  const auto second = sim.addDevice(second_config);
  auto pinned =
      sim.openOutput(first, 480, [](float* o, std::int64_t n) { std::fill_n(o, n, 1.0f); });
  // Opened and started before the default moves. The constants 1.0 and 0.5 tell which stream
  // reached which device.
  auto follows =
      sim.openOutput(std::nullopt, 480, [](float* o, std::int64_t n) { std::fill_n(o, n, 0.5f); });
  ASSERT_TRUE((*pinned)->start().has_value());
  ASSERT_TRUE((*follows)->start().has_value());
  sim.setDefaultOutput(second);
  sim.advance(10ms);
  const auto onFirst = sim.rendered(first);
  const auto onSecond = sim.rendered(second);
  ASSERT_EQ(onFirst.size(), 480u);
  EXPECT_EQ(onFirst[0], 1.0f);
  ASSERT_EQ(onSecond.size(), 480u);
  EXPECT_EQ(onSecond[0], 0.5f);
  EXPECT_EQ(sim.deviceByUID("headphones"), second);
  EXPECT_EQ(sim.device(second)->transportType, OutputKindPolicy::kBuiltIn);
}

}  // namespace
}  // namespace quor
