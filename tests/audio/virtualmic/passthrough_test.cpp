// The microphone passthrough: on the simulated server it carries a microphone tone into the
// virtual microphone; with fake engines, its refusals, its clean-up and the blocks it pulls.

#include "QuorAudio/platform/simulated_audio_platform.h"
#include "QuorAudio/virtualmic/virtual_mic_passthrough.h"
#include "core/interpreter/virtual_mic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Log = MacCaptureLog;

class FakeEngine final : public AudioIoStream {
 public:
  PcmFormat format() const override { return {48000, 1, PcmSampleType::float32, true}; }
  std::expected<void, AudioError> start() override { return {}; }
  void stop() override { stopped.store(true); }
  void sync(const std::function<void()>& job) override { job(); }
  std::atomic<bool> stopped{false};
};

struct FakeSeams {
  std::optional<QString> inputUID = QStringLiteral("builtin-mic");
  std::optional<AudioDeviceId> device = 7;
  std::vector<std::shared_ptr<FakeEngine>> mics;
  std::vector<std::shared_ptr<FakeEngine>> outputs;
  std::vector<std::function<void()>> micChanged;
  std::vector<Log::Event> logs;
  // When set, the output engine is held until the future is ready: an output that comes late
  // whatever the machine's load. `outputs` is then filled from the worker, under the mutex.
  std::optional<std::shared_future<void>> outputGate;
  std::mutex outputsMutex;
  // Engines come at once here; only a held one may run into the bound.
  double bound = 30.0;
  VirtualMicPassthroughSeams seams() {
    VirtualMicPassthroughSeams s;
    s.defaultInputUID = [this] { return inputUID; };
    s.outputDevice = [this] { return device; };
    s.bounds = {bound, [](AudioIoStream& engine) { engine.stop(); }};
    s.makeMicEngine = [this](std::shared_ptr<PassthroughSignal>, std::function<void()> changed)
        -> std::expected<VirtualMicPassthroughSeams::Engine, AudioError> {
      mics.push_back(std::make_shared<FakeEngine>());
      micChanged.push_back(std::move(changed));
      return mics.back();
    };
    s.makeOutputEngine = [this](AudioDeviceId, std::shared_ptr<PassthroughSignal>,
                                std::function<void()>)
        -> std::expected<VirtualMicPassthroughSeams::Engine, AudioError> {
      auto engine = std::make_shared<FakeEngine>();
      {
        std::lock_guard lock(outputsMutex);
        outputs.push_back(engine);
      }
      if (outputGate) (void)outputGate->wait_for(30s);
      return engine;
    };
    s.log = [this](const Log::Event& event) { logs.push_back(event); };
    return s;
  }
};

TEST(Passthrough, RefusesToFeedItselfAndCleansUpAFailedStart) {
  {
    FakeSeams fake;
    fake.inputUID = VirtualMicStatus::deviceUID.toString();
    auto passthrough = VirtualMicPassthrough::create(fake.seams());
    EXPECT_EQ(passthrough->start().error(), AudioError::captureFailed("feedback loop"));
    EXPECT_TRUE(fake.mics.empty());
    EXPECT_EQ(fake.logs,
              std::vector<Log::Event>{Log::PassthroughError{PassthroughErrorReason::feedbackLoop}});
  }
  {
    // No default input at all: nothing to compare, the start goes on.
    FakeSeams fake;
    fake.inputUID.reset();
    auto passthrough = VirtualMicPassthrough::create(fake.seams());
    EXPECT_TRUE(passthrough->start().has_value());
    EXPECT_TRUE(passthrough->isRunning());
  }
  {
    FakeSeams fake;
    fake.device.reset();
    auto passthrough = VirtualMicPassthrough::create(fake.seams());
    EXPECT_EQ(passthrough->start().error(), AudioError::captureFailed("virtual mic"));
    ASSERT_EQ(fake.mics.size(), 1U);
    EXPECT_TRUE(fake.mics[0]->stopped);
    EXPECT_EQ(fake.logs,
              std::vector<Log::Event>{Log::PassthroughError{PassthroughErrorReason::engine}});
    EXPECT_FALSE(passthrough->isRunning());
  }
  {
    // An output that arrives after the bound: timed out, and stopped when it finally comes.
    FakeSeams fake;
    std::promise<void> release;
    fake.outputGate = release.get_future().share();
    fake.bound = 0.2;
    auto passthrough = VirtualMicPassthrough::create(fake.seams());
    EXPECT_EQ(passthrough->start().error(), AudioError::captureFailed("virtual mic"));
    EXPECT_EQ(fake.logs,
              std::vector<Log::Event>{Log::PassthroughError{PassthroughErrorReason::timeout}});
    EXPECT_TRUE(fake.mics[0]->stopped);
    const auto lateOutput = [&]() -> std::shared_ptr<FakeEngine> {
      std::lock_guard lock(fake.outputsMutex);
      return fake.outputs.size() == 1 ? fake.outputs[0] : nullptr;
    };
    const auto waitFor = [](const auto& done) {
      const auto deadline = std::chrono::steady_clock::now() + 30s;
      while (!done() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(1ms);
      }
      return done();
    };
    // The worker may reach the engine only after the caller gave up.
    const bool reached = waitFor([&] { return lateOutput() != nullptr; });
    EXPECT_TRUE(reached);
    if (reached) {
      EXPECT_FALSE(lateOutput()->stopped) << "stopped before it came";
    }
    release.set_value();
    if (reached) {
      EXPECT_TRUE(waitFor([&] { return lateOutput()->stopped.load(); }));
    }
  }
}

TEST(Passthrough, StartIsIdempotentAndStaleNotificationsDoNothing) {
  FakeSeams fake;
  auto passthrough = VirtualMicPassthrough::create(fake.seams());
  int failures = 0;
  passthrough->setFailureHandler([&] { ++failures; });
  EXPECT_TRUE(VirtualMicPassthrough::create(fake.seams())->stop()) << "stop while idle";
  ASSERT_TRUE(passthrough->start().has_value());
  ASSERT_TRUE(passthrough->start().has_value());
  EXPECT_EQ(fake.mics.size(), 1U);
  EXPECT_EQ(fake.logs, std::vector<Log::Event>{Log::PassthroughStart{}});
  // The microphone's configuration changes: a new microphone engine, and the old one's
  // notification no longer counts.
  fake.micChanged[0]();
  passthrough->stop();  // a barrier on the queue
  ASSERT_TRUE(passthrough->start().has_value());
  const auto built = fake.mics.size();
  fake.micChanged[0]();
  passthrough->start();
  EXPECT_EQ(fake.mics.size(), built);
  // The reopen keeps running on a new microphone and a new output.
  fake.inputUID = QStringLiteral("usb-mic");
  EXPECT_TRUE(passthrough->restartAfterInputChange());
  EXPECT_TRUE(passthrough->isRunning());
  EXPECT_TRUE(fake.outputs[fake.outputs.size() - 2]->stopped);
  // Reopening onto the virtual microphone itself fails, once.
  fake.inputUID = VirtualMicStatus::deviceUID.toString();
  EXPECT_FALSE(passthrough->restartAfterInputChange());
  EXPECT_FALSE(passthrough->isRunning());
  EXPECT_EQ(failures, 1);
  EXPECT_TRUE(fake.outputs.back()->stopped);
  EXPECT_TRUE(fake.mics.back()->stopped);
}

TEST(Passthrough, RenderServesEveryFrameOfARequest) {
  // Requests just above a block, and a short block served one sample short.
  for (const std::int64_t frames : {481, 961, 2, 480, 241}) {
    PassthroughSignal signal(VirtualMicPassthrough::maxFrames);
    std::vector<float> queued(2000, 0.5f);
    signal.ring.write(queued);
    std::vector<float> out(std::size_t(frames), -1.0f);
    signal.render(out.data(), frames);
    EXPECT_EQ(std::count(out.begin(), out.end(), 0.5f), frames) << frames;
  }
  PassthroughSignal signal(VirtualMicPassthrough::maxFrames);
  std::vector<float> queued(960, 0.5f);
  signal.ring.write(queued);
  std::vector<float> out(480, -1.0f);
  signal.render(out.data(), 480);
  signal.render(out.data(), 2);  // 480 left, below the tolerance: one sample stretched to two
  EXPECT_EQ(out[0], 0.5f);
  EXPECT_EQ(out[1], 0.5f);
}

TEST(Passthrough, CarriesAMicrophoneToneIntoTheVirtualMicrophone) {
  auto sim = std::make_shared<SimulatedAudioPlatform>();
  sim->addDevice({"speakers", std::nullopt, 0, 2, 48000, 0, 480, {}});
  const auto mic = sim->addDevice({"mic", std::nullopt, 2, 0, 44100, 0, 441, {}});
  const auto virtualMic = sim->addDevice(
      {VirtualMicStatus::deviceUID.toString(), std::nullopt, 2, 2, 48000, 0, 480, {}});
  sim->setDefaultInput(mic);
  sim->setInputSignal(mic, ScriptedSignal::tone(440, 0.4f));
  std::vector<Log::Event> logs;
  auto seams = VirtualMicPassthroughSeams::live(VirtualMicProbe{sim, {}});
  seams.log = [&](const Log::Event& event) { logs.push_back(event); };
  auto passthrough = VirtualMicPassthrough::create(std::move(seams));
  ASSERT_TRUE(passthrough->start().has_value());
  sim->advance(2s);
  const auto rendered = sim->rendered(virtualMic);
  ASSERT_GT(rendered.size(), 48000U);
  // The last second: the tone at its level and frequency, resampled to 48 kHz.
  const std::vector<float> tail(rendered.end() - 48000, rendered.end());
  double energy = 0;
  int crossings = 0;
  for (std::size_t i = 1; i < tail.size(); ++i) {
    energy += double(tail[i]) * double(tail[i]);
    if (tail[i - 1] < 0 && tail[i] >= 0) ++crossings;
  }
  EXPECT_NEAR(std::sqrt(energy / double(tail.size())), 0.4 / std::sqrt(2.0), 0.02);
  EXPECT_NEAR(crossings, 440, 3);
  EXPECT_TRUE(passthrough->stop());
  EXPECT_EQ(sim->openStreams(), 0);
  EXPECT_EQ(logs, std::vector<Log::Event>{Log::PassthroughStart{}});
}

}  // namespace
}  // namespace quor
