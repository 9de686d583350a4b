/*
 * Runs a LiveCapture against simulated devices and checks what leaves it: chunks, played sound,
 * claims, loss reports and open streams. Most tests build a rig, derive a plan, start the capture,
 * advance simulated time and compare counts, where 100 ms of audio makes one chunk. The hang and
 * deadlock tests also use real threads and real time limits, with wrapper streams that misbehave
 * at a chosen moment. The last test leaves the capture aside and checks the functions that report
 * devices, time and playback to its user.
 */
#include "QuorAudio/capture/live_capture.h"

#include "core/async/task.h"
#include "tests/audio/capture/capture_rig.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::CaptureRig;

// Sum of squares from index from to the end. A sine of amplitude a adds about a * a / 2 per
// sample, which is how the expected energies below are worked out. A start past the end gives 0.
double energyOf(const std::vector<float>& v, std::size_t from = 0) {
  double sum = 0;
  for (std::size_t i = from; i < v.size(); ++i) sum += double(v[i]) * v[i];
  return sum;
}

TEST(LiveCapture, TapSignalBecomesTheSameChunksAsTheMixerAlone) {
  CaptureRig rig;
  const auto tone = ScriptedSignal::tone(440, 0.5f);
  rig.sim->setSystemSound(tone);
  auto capture = rig.make(test::tapOnlyPlan());
  ASSERT_TRUE(capture);
  ASSERT_TRUE(capture->start().has_value());
  rig.sim->advance(1s);
  capture->teardown();

  std::vector<AudioChunk> expected;
  auto mixer = CaptureMixer::create(
      [&](std::span<const std::int16_t> c) { expected.push_back(AudioChunk::fromSamples(c)); });
  ASSERT_TRUE(mixer.has_value());
  std::vector<float> block(480);
  // 100 blocks of 480 frames are the same 48000 frames the rig played in its second. Indexing the
  // tone by b * 480 + i keeps its phase running across blocks; restarting it in each block would
  // change the samples and break the byte comparison.
  for (std::int64_t b = 0; b < 100; ++b) {
    for (std::int64_t i = 0; i < 480; ++i) block[i] = tone.at(b * 480 + i, 48000);
    (*mixer)->mix(block.data(), 480, nullptr, true, true);
  }
  // A second is ten chunks' worth; what the resampler still holds may leave the tenth unfinished.
  // The same blocks must finish the same chunks in the graph.
  ASSERT_GE(expected.size(), 9u);
  ASSERT_LE(expected.size(), 10u);
  ASSERT_EQ(rig.chunks.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(rig.chunks[i].pcm, expected[i].pcm) << "chunk " << i;
    EXPECT_EQ(rig.chunks[i].durationMs, 100);
    // 3200 bytes are 1600 samples of 16 bits in 100 ms, or 16000 samples a second.
    EXPECT_EQ(rig.chunks[i].pcm.size(), 3200);
  }
  // A sine of amplitude 0.5 has an RMS of about 0.354. The sixth chunk lies well away from the
  // resampler's start, so it should be near that level.
  EXPECT_GT(rig.chunks[5].rms, 0.3f);
}

TEST(LiveCapture, TapAtAnotherRateIsResampledAndAStereoTapIsRefused) {
  {
    CaptureRig rig;
    // 441 frames at 44100 Hz are 10 ms, the same block length in time as 480 frames at 48000 Hz.
    rig.sim->setTapFormat({44100, 1, PcmSampleType::float32, true}, 441);
    rig.sim->setSystemSound(ScriptedSignal::tone(1000, 0.5f));
    auto capture = rig.make(test::tapOnlyPlan());
    ASSERT_TRUE(capture->start().has_value());
    rig.sim->advance(10s);
    EXPECT_NEAR(static_cast<double>(rig.chunkCount()), 100, 1);
    // Counted per 10 ms block reaching the mixer; the resampler holds back a few frames.
    EXPECT_NEAR(static_cast<double>(capture->tapStats().callbacks), 1000, 2);
  }
  {
    CaptureRig rig;
    // The format is refused by start() and not by creation, so make() still returns a capture here
    // and teardown() can follow the failure.
    rig.sim->setTapFormat({48000, 2, PcmSampleType::float32, true});
    auto capture = rig.make(test::tapOnlyPlan());
    EXPECT_EQ(capture->start().error(),
              AudioError::configuration("the tap delivers a format this graph cannot copy"));
    capture->teardown();
    EXPECT_EQ(rig.sim->openStreams(), 0);
  }
}

TEST(LiveCapture, SilenceKeepsFlowingWhileTheTapStopsCalling) {
  CaptureRig rig;
  auto capture = rig.make(test::tapOnlyPlan());
  ASSERT_TRUE(capture->start().has_value());
  rig.sim->advance(1s);
  const auto before = rig.chunkCount();
  const auto callbacks = capture->tapStats().callbacks;
  rig.sim->setTapStalled(true);
  rig.sim->advance(2s);
  // 30 ms pass before the idle feeder starts.
  EXPECT_NEAR(static_cast<double>(rig.chunkCount() - before), 20, 1);
  // The tap's own count stands still, so the chunks counted above came from the idle feeder and
  // not from late tap callbacks.
  EXPECT_EQ(capture->tapStats().callbacks, callbacks);
}

TEST(LiveCapture, MicrophoneDriftIsHeldWithoutResyncsAfterPriming) {
  struct Case {
    double ppm;
    std::int64_t block;
    double rate = 48000;
    Duration jitter{};
  };
  // The cases cover both signs of drift, blocks shorter and longer than the tap's 480 frames, late
  // deliveries and a device at another rate. The last has jitter but no drift, so it shows that
  // uneven delivery alone causes no resync.
  for (const Case c : {Case{200, 480}, Case{-200, 480}, Case{200, 512}, Case{-200, 256},
                       Case{150, 1024, 48000, 3ms}, Case{-150, 1024, 48000, 3ms},
                       Case{60, 512, 44100, 1ms}, Case{0, 1024, 48000, 3ms}}) {
    CaptureRig rig;
    auto config = test::microphoneConfig("drifting", c.ppm, c.block);
    config.sampleRate = c.rate;
    config.jitter = c.jitter;
    const auto drifting = rig.sim->addDevice(config);
    // The rig's own microphone was added first, so the drifting one must be made the default or
    // the capture would open the steady device.
    rig.sim->setDefaultInput(drifting);
    rig.sim->setInputSignal(drifting, ScriptedSignal::tone(300, 0.2f));
    auto capture = rig.make(MacCapturePlan::derive(false, true, OutputKind::local, false));
    ASSERT_TRUE(capture->start().has_value());
    rig.sim->advance(1s);
    const auto primed = capture->micToTapDrift();
    rig.sim->advance(9s);
    // Three readings are taken, at 1 s, 10 s and 71 s. Resyncs are compared from the first,
    // because any that happen while the ring fills are allowed. The upper limit on corrections
    // counts from the second, which leaves the settling time out of it.
    const auto held = capture->micToTapDrift();
    // Drift reaches the ring a whole block at a time, as a delivery slips past a pull: at 200 ppm
    // one block every 50 s, at 60 ppm one every 167 s.
    rig.sim->advance(61s);
    const auto after = capture->micToTapDrift();
    const auto name = QString("%1 ppm, block %2 at %3 Hz").arg(c.ppm).arg(c.block).arg(c.rate);
    EXPECT_EQ(after.resyncs, primed.resyncs) << name.toStdString();
    // A block slipped is made good a sample at a time; a device without drift is never corrected
    // on its own rhythm.
    if (std::abs(c.ppm) >= 150) {
      EXPECT_GT(after.corrections, primed.corrections) << name.toStdString();
    }
    // The frames the two clocks drift apart in the last 61 s. At 200 ppm that is 0.0002 * 48000 *
    // 61 = 585.6, which allows fewer than 1095.6 corrections; with no drift the limit is 510.
    const double drifted = std::abs(c.ppm) * 1e-6 * 48000 * 61;
    EXPECT_LT(static_cast<double>(after.corrections - held.corrections), drifted + 480 + 30)
        << name.toStdString();
    // 1 s, 9 s and 61 s make 71 s, or 710 chunks. Drift in the microphone must not change this
    // number, since the tap sets the pace.
    EXPECT_NEAR(static_cast<double>(rig.chunkCount()), 710, 1) << name.toStdString();
    capture->teardown();
  }
}

TEST(LiveCapture, ALostMicrophoneMovesToTheNextDefaultOrIsReportedLost) {
  CaptureRig rig;
  // Adding the spare does not make it the default, so the capture starts on the rig's microphone,
  // as the callback count below confirms.
  const auto spare = rig.sim->addDevice(test::microphoneConfig("spare"));
  auto capture = rig.make(MacCapturePlan::derive(false, true, OutputKind::local, false));
  ASSERT_TRUE(capture->start().has_value());
  rig.sim->advance(200ms);
  EXPECT_GT(rig.sim->inputCallbacks(rig.microphone), 0);
  // The platform makes the spare the default; the capture restarts on it.
  rig.sim->removeDevice(rig.microphone);
  rig.sim->advance(200ms);
  EXPECT_EQ(rig.sourceLost, 0);
  EXPECT_GT(rig.sim->inputCallbacks(spare), 0);
  rig.sim->removeDevice(spare);
  rig.sim->advance(200ms);
  // With the spare gone there is no input left to move to. The loss is reported once, while the
  // earlier move to the spare reported nothing.
  EXPECT_EQ(rig.sourceLost, 1);
  // The tap goes on.
  EXPECT_NEAR(static_cast<double>(rig.chunkCount()), 6, 1);
}

TEST(LiveCapture, TeardownReleasesEverythingAndAFailedStartLeavesNothingBehind) {
  {
    CaptureRig rig;
    rig.sim->addDevice(test::virtualMicConfig());
    auto capture = rig.make(MacCapturePlan::derive(true, true, OutputKind::local, true));
    ASSERT_TRUE(capture->start().has_value());
    // The four streams are the tap, the microphone, the speakers and the virtual microphone.
    EXPECT_EQ(rig.sim->openStreams(), 4);
    capture->teardown();
    // A second teardown must do no harm, and a connection asked for afterwards must be refused
    // instead of opening a stream again.
    capture->teardown();
    EXPECT_EQ(rig.sim->openStreams(), 0);
    EXPECT_FALSE(capture->setVirtualMicConnected(true));
  }
  {
    CaptureRig rig;
    rig.sim->failNext(SimulatedStep::startTap, AudioError::permissionDenied());
    auto capture = rig.make(MacCapturePlan::derive(false, true, OutputKind::local, false));
    EXPECT_EQ(capture->start().error(), AudioError::permissionDenied());
    capture->teardown();
    EXPECT_EQ(rig.sim->openStreams(), 0);
  }
  {
    CaptureRig rig;
    rig.sim->failNext(SimulatedStep::startOutput, AudioError::captureFailed("x"));
    auto capture = rig.make(MacCapturePlan::derive(true, false, OutputKind::local, false));
    // A failed output is reported under the route's own text, so the injected "x" does not come
    // through. The tap's permission error above is passed on unchanged.
    EXPECT_EQ(capture->start().error(), AudioError::captureFailed("interpreter output"));
  }
}

TEST(LiveCapture, InterpreterPlaysTheMutedTapToMeAndTheMicrophoneToThem) {
  CaptureRig rig;
  const auto virtualMic = rig.sim->addDevice(test::virtualMicConfig());
  rig.sim->setSystemSound(ScriptedSignal::tone(500, 0.25f));
  rig.sim->setInputSignal(rig.microphone, ScriptedSignal::tone(700, 0.25f));
  auto capture = rig.make(MacCapturePlan::derive(true, true, OutputKind::local, true));
  ASSERT_TRUE(capture->start().has_value());
  EXPECT_TRUE(capture->toThemConnected());
  rig.sim->advance(2s);
  const auto toMe = rig.sim->rendered(rig.speakers);
  const auto toThem = rig.sim->rendered(virtualMic);
  // 2 s at 48000 Hz are 96000 samples: the recording holds one value per frame, though the
  // speakers have two channels.
  ASSERT_EQ(toMe.size(), 96000u);
  // After the 20 ms the ring keeps, the speakers carry the tapped sound at full gain.
  const double tapEnergy = 0.25 * 0.25 / 2 * 48000;
  EXPECT_NEAR(energyOf(toMe, 48000), tapEnergy, tapEnergy * 0.05);
  // Only a floor of 150: this shows that the microphone reaches the meeting, not at which exact
  // level.
  EXPECT_GT(energyOf(toThem, 48000), tapEnergy * 0.1);
  EXPECT_EQ(rig.claims, std::vector<VirtualMicClaim>{VirtualMicClaim::acquire()});

  EXPECT_FALSE(capture->setVirtualMicConnected(false));
  EXPECT_EQ(rig.claims.back(), VirtualMicClaim::release(true));
  // A refused claim leaves the route unconnected and marked as stalled. The next attempt that is
  // granted must clear the mark.
  rig.claimGranted = false;
  EXPECT_FALSE(capture->setVirtualMicConnected(true));
  EXPECT_TRUE(capture->virtualMicStalled());
  rig.claimGranted = true;
  EXPECT_TRUE(capture->setVirtualMicConnected(true));
  EXPECT_FALSE(capture->virtualMicStalled());
}

TEST(LiveCapture, WithoutTheVirtualMicrophoneStartSucceedsAndHaltsToThemSpeech) {
  CaptureRig rig;
  rig.engineTimeout = 0.5;
  auto capture = rig.make(MacCapturePlan::derive(true, false, OutputKind::local, true));
  ASSERT_TRUE(capture->start().has_value());
  EXPECT_FALSE(capture->toThemConnected());
  EXPECT_TRUE(rig.claims.empty());
  // Armed after start(), because the speakers' output starts there and would otherwise take the
  // hang meant for the virtual microphone's engine.
  rig.sim->hangNext(SimulatedStep::startOutput);
  rig.sim->addDevice(test::virtualMicConfig());
  // The engine hangs past the limit: stalled, and the claim is released without resuming.
  EXPECT_FALSE(capture->setVirtualMicConnected(true));
  EXPECT_TRUE(capture->virtualMicStalled());
  EXPECT_EQ(rig.claims.back(), VirtualMicClaim::release(false));
  // Lets the hung engine start return before the capture and the rig go away.
  rig.sim->releaseHangs();
}

TEST(LiveCapture, QueuedSpeechIsRenderedOnTopOfEachRoute) {
  CaptureRig rig;
  const auto virtualMic = rig.sim->addDevice(test::virtualMicConfig());
  auto capture = rig.make(MacCapturePlan::derive(true, false, OutputKind::local, true));
  ASSERT_TRUE(capture->start().has_value());
  // One 10 ms block for each route, with different values so that swapped routes would show. Both
  // values are exact in binary, which allows comparing the played samples for equality.
  const std::vector<float> toMe(480, 0.5f);
  const std::vector<float> toThem(480, -0.25f);
  rig.renderers->toMe.speech.ring().write(toMe);
  rig.renderers->toThem.speech.ring().write(toThem);
  rig.sim->advance(20ms);
  const auto speakers = rig.sim->rendered(rig.speakers);
  const auto meeting = rig.sim->rendered(virtualMic);
  ASSERT_EQ(speakers.size(), 960u);
  ASSERT_EQ(meeting.size(), 960u);
  // The silent tap and the closed microphone add nothing; the speech plays once, at once.
  EXPECT_EQ(std::vector<float>(speakers.begin(), speakers.begin() + 480), toMe);
  EXPECT_EQ(std::vector<float>(meeting.begin(), meeting.begin() + 480), toThem);
  EXPECT_EQ(energyOf(speakers, 480), 0.0);
  // Counts speech samples taken from the ring, not frames played: 960 frames were rendered, but
  // only 480 held speech.
  EXPECT_EQ(rig.renderers->toMe.speech.rendered(), 480);
}

TEST(LiveCapture, NothingIsEmittedAfterTeardown) {
  CaptureRig rig;
  rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  auto capture = rig.make(test::tapOnlyPlan());
  ASSERT_TRUE(capture->start().has_value());
  // Stops in the middle of the third chunk, so unfinished audio is pending at teardown. The count
  // is taken after teardown returns and must stay the same from there on.
  rig.sim->advance(250ms);
  capture->teardown();
  const auto emitted = rig.chunkCount();
  rig.sim->advance(1s);
  EXPECT_EQ(rig.chunkCount(), emitted);
  EXPECT_FALSE(rig.sim->tapOpen());
}

// A stream as the audio server runs it: its configuration-change handler runs on a notification
// thread, and destroying the stream waits for a handler that is running. This one reports a change
// while it is being stopped, so the handler runs while the capture still holds its control lock.
class ChangeWhileStoppingStream final : public AudioIoStream {
 public:
  ChangeWhileStoppingStream(std::unique_ptr<AudioIoStream> inner, std::function<void()> changed)
      : inner_(std::move(inner)), changed_(std::move(changed)) {}
  // Taking guard_ waits for a handler that is still running. A caller that destroys the stream
  // while holding a lock the handler needs would therefore never return. The join must come before
  // the members go, since destroying a joinable thread ends the process.
  ~ChangeWhileStoppingStream() override {
    inner_->stop();
    { std::lock_guard guard(guard_); }
    if (notifier_.joinable()) notifier_.join();
  }
  PcmFormat format() const override { return inner_->format(); }
  std::expected<void, AudioError> start() override { return inner_->start(); }
  void stop() override {
    inner_->stop();
    // A joinable notifier means the change was already reported. A second stop must not start
    // another, as assigning over a joinable thread ends the process.
    if (notifier_.joinable()) return;
    // Lives on this stack frame and is used by the other thread, so stop() must not return before
    // it is set; the thread does not touch it afterwards. It is set with guard_ already held, so a
    // destructor that follows has to wait for the handler.
    std::atomic<bool> entered{false};
    notifier_ = std::thread([this, &entered] {
      std::lock_guard guard(guard_);
      entered = true;
      changed_();
    });
    while (!entered) std::this_thread::yield();
    // Most often long enough for the handler to reach the capture's lock. On a loaded machine it
    // may get there later; it still cannot finish before the capture lets go of that lock, so
    // the deadlock and the order checked below do not depend on this wait.
    std::this_thread::sleep_for(20ms);
  }
  void sync(const std::function<void()>& job) override { inner_->sync(job); }

 private:
  std::unique_ptr<AudioIoStream> inner_;
  std::function<void()> changed_;
  std::recursive_mutex guard_;
  std::thread notifier_;
};

// Passes each call on to the simulated platform and alters only openInput, where the opened stream
// is wrapped. Time and devices are still driven through the rig.
class ChangeWhileStoppingPlatform final : public AudioPlatform {
 public:
  explicit ChangeWhileStoppingPlatform(std::shared_ptr<SimulatedAudioPlatform> sim)
      : sim_(std::move(sim)) {}
  Duration audioTime() const noexcept override { return sim_->audioTime(); }
  std::optional<AudioDeviceId> defaultOutputDevice() override {
    return sim_->defaultOutputDevice();
  }
  std::optional<AudioDeviceId> defaultInputDevice() override { return sim_->defaultInputDevice(); }
  std::optional<AudioDeviceId> deviceByUID(const QString& uid) override {
    return sim_->deviceByUID(uid);
  }
  std::optional<AudioDeviceDescription> device(AudioDeviceId id) override {
    return sim_->device(id);
  }
  bool anyOtherProcessPlaying() override { return sim_->anyOtherProcessPlaying(); }
  bool microphoneAuthorized() override { return sim_->microphoneAuthorized(); }
  bool silentTapMayMeanDenied() override { return sim_->silentTapMayMeanDenied(); }
  std::unique_ptr<AudioPlatformWatch> watch(AudioPlatformSignal signal,
                                            std::function<void()> handler) override {
    return sim_->watch(signal, std::move(handler));
  }
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openSystemTap(
      const SystemTapOptions& options, SystemTapCallbacks callbacks) override {
    return sim_->openSystemTap(options, std::move(callbacks));
  }
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openInput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames, AudioInputCallback io,
      std::function<void()> configurationChanged) override {
    // The handler is copied here and moved only afterwards, because both need it: the simulated
    // device for real changes, the wrapper for the one it reports while stopping.
    auto inner = sim_->openInput(device, bufferFrames, std::move(io), configurationChanged);
    if (!inner) return std::unexpected(inner.error());
    return std::make_unique<ChangeWhileStoppingStream>(std::move(*inner),
                                                       std::move(configurationChanged));
  }
  std::expected<std::unique_ptr<AudioIoStream>, AudioError> openOutput(
      std::optional<AudioDeviceId> device, std::int64_t bufferFrames,
      AudioRenderCallback render) override {
    return sim_->openOutput(device, bufferFrames, std::move(render));
  }

 private:
  std::shared_ptr<SimulatedAudioPlatform> sim_;
};

TEST(LiveCapture, StoppingTheMicrophoneWhileItsDeviceChangesDoesNotHang) {
  const std::vector<std::pair<const char*, std::function<void(LiveCapture&)>>> cases{
      {"teardown", [](LiveCapture& c) { c.teardown(); }},
      {"microphone off", [](LiveCapture& c) { EXPECT_TRUE(c.setMicrophone(false)); }},
  };
  for (const auto& [name, stopMicrophone] : cases) {
    CaptureRig rig;
    auto inputs = rig.inputs(MacCapturePlan::derive(false, true, OutputKind::local, false));
    // The capture opens its streams through the probe's platform, so replacing it here is enough
    // to put the wrapper around the microphone.
    inputs.probe.platform = std::make_shared<ChangeWhileStoppingPlatform>(rig.sim);
    auto capture = LiveCapture::create(std::move(inputs));
    ASSERT_TRUE(capture.has_value());
    ASSERT_TRUE((*capture)->start().has_value());
    rig.sim->advance(100ms);
    // Runs on another thread so that this one can give up waiting if the two block each other.
    auto stopped = std::async(std::launch::async, [&] { stopMicrophone(**capture); });
    // Only a real deadlock reaches this limit.
    if (stopped.wait_for(30s) != std::future_status::ready) {
      ADD_FAILURE() << name << ": the capture and the device's handler wait for each other";
      // Returning normally would hang too: the future from std::async waits for its task when
      // destroyed. Leaving the process at once is the way to report a deadlock.
      std::_Exit(1);
    }
    // The change arrived with the microphone already stopped: nothing to restart, nothing lost.
    EXPECT_EQ(rig.sourceLost, 0) << name;
    (*capture)->teardown();
    EXPECT_EQ(rig.sim->openStreams(), 0) << name;
  }
}

// Stands in for an engine that finished starting only after its connection attempt gave up.
class LateEngine final : public AudioIoStream {
 public:
  // Keeps a reference to the test's flag, since the capture owns the engine and may destroy it
  // before the test looks. The flag must outlive the engine.
  explicit LateEngine(std::atomic<bool>& stopped) : stopped_(stopped) {}
  PcmFormat format() const override { return {48000, 1, PcmSampleType::float32, true}; }
  std::expected<void, AudioError> start() override { return {}; }
  void stop() override { stopped_ = true; }
  void sync(const std::function<void()>& job) override { job(); }

 private:
  std::atomic<bool>& stopped_;
};

TEST(LiveCapture, AToThemEngineThatStartsTooLateRendersSilenceAndIsStopped) {
  CaptureRig rig;
  rig.engineTimeout = 0.5;
  rig.sim->addDevice(test::virtualMicConfig());
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::vector<AudioRenderCallback> renders;
  std::atomic<bool> lateStopped{false};
  auto inputs = rig.inputs(MacCapturePlan::derive(true, false, OutputKind::local, true));
  // Called for the virtual microphone's engine: once in start(), where it hangs, and once in
  // setVirtualMicConnected(). The speakers do not pass through here, which is why exactly two
  // renders are expected below.
  inputs.engineOverride =
      [&](AudioDeviceId id,
          AudioRenderCallback render) -> std::expected<std::unique_ptr<AudioIoStream>, AudioError> {
    std::unique_lock lock(mutex);
    // Kept as a copy, so the test can call the first engine's callback later, as a late engine
    // would. The mutex guards this list and release; waiting gives it up, so the second attempt
    // can enter while the first still hangs.
    renders.push_back(render);
    if (renders.size() == 1) {
      // The first engine hangs past the limit.
      released.wait(lock, [&] { return release; });
      return std::make_unique<LateEngine>(lateStopped);
    }
    lock.unlock();
    return rig.sim->openOutput(id, 480, std::move(render));
  };
  auto capture = LiveCapture::create(std::move(inputs));
  ASSERT_TRUE(capture.has_value());
  ASSERT_TRUE((*capture)->start().has_value());
  EXPECT_FALSE((*capture)->toThemConnected());
  EXPECT_TRUE((*capture)->setVirtualMicConnected(true));

  // Speech is queued for the connected engine; the late one must not take it.
  const std::vector<float> speech(480, 0.5f);
  rig.renderers->toThem.speech.ring().write(speech);
  // Filled with ones so that silence has to be written; a callback that returned without touching
  // the buffer would fail.
  std::vector<float> late(480, 1.0f);
  AudioRenderCallback lateRender;
  {
    std::lock_guard lock(mutex);
    ASSERT_EQ(renders.size(), 2u);
    lateRender = renders[0];
  }
  lateRender(late.data(), 480);
  EXPECT_EQ(late, std::vector<float>(480, 0.0f));
  EXPECT_EQ(rig.renderers->toThem.speech.rendered(), 0);
  // Simulated time has not advanced since the write, so the connected engine has taken nothing
  // either and the full 480 samples must still be there.
  EXPECT_EQ(rig.renderers->toThem.speech.ring().count(), 480);

  {
    std::lock_guard lock(mutex);
    // Set under the mutex so the waiting engine cannot miss it. The late engine is then delivered
    // to an attempt that has already ended, and must be stopped rather than used.
    release = true;
  }
  released.notify_all();
  // Also keeps the locals captured by reference alive until the late engine has been stopped.
  EXPECT_TRUE(test::pumpUntil([&] { return lateStopped.load(); }));
  (*capture)->teardown();
}

TEST(CaptureSeams, LiveSeamsReadTheDefaultOutputAndTheVirtualMicrophone) {
  auto sim = std::make_shared<SimulatedAudioPlatform>();
  auto seams = makeLiveCaptureSeams(VirtualMicProbe{sim, {}}, {0.5, &sim->clock()});
  EXPECT_EQ(seams.outputTransport(), std::nullopt);
  EXPECT_FALSE(seams.virtualMicPresent());
  const auto speakers = sim->addDevice(test::speakersConfig());
  EXPECT_EQ(seams.outputTransport(), OutputKindPolicy::kBuiltIn);
  // The speakers are still present; only the default is cleared. The transport must follow the
  // default and not the list of devices.
  sim->setDefaultOutput(std::nullopt);
  EXPECT_EQ(seams.outputTransport(), std::nullopt);
  sim->setDefaultOutput(speakers);
  const auto virtualMic = sim->addDevice(test::virtualMicConfig());
  EXPECT_TRUE(seams.virtualMicPresent());
  sim->removeDevice(virtualMic);
  EXPECT_FALSE(seams.virtualMicPresent());
  // An injected lookup answers instead of the platform.
  auto injected = makeLiveCaptureSeams(
      VirtualMicProbe{sim, [] { return std::optional<AudioDeviceId>(7); }}, {0.5, &sim->clock()});
  EXPECT_TRUE(injected.virtualMicPresent());
  // One element per change of the device list (the speakers, the virtual microphone coming and
  // going), and none of its own at the start.
  std::vector<bool> changes;
  // Starts after the devices have changed, so the stream must have kept the earlier elements for
  // it.
  auto reader = TaskHandle::start([&](CancellationToken token) -> QCoro::Task<void> {
    while (auto present = co_await seams.virtualMicChanges.next(token)) changes.push_back(*present);
  });
  EXPECT_TRUE(test::pumpUntil([&] { return changes.size() >= 3; }));
  testing::drainEvents();
  // The first false comes from adding the speakers, with the virtual microphone still absent.
  // Changing the default output adds no element.
  EXPECT_EQ(changes, (std::vector<bool>{false, true, false}));
  reader.cancel();
  testing::drainEvents();
  sim->advance(250ms);
  // Nothing has advanced the simulated clock before this, so the time read is exactly the 250 ms.
  EXPECT_EQ(seams.now(), std::chrono::milliseconds(250));
  EXPECT_FALSE(seams.anyProcessPlaying());
  sim->setOtherProcessPlaying(true);
  EXPECT_TRUE(seams.anyProcessPlaying());
}

}  // namespace
}  // namespace quor
