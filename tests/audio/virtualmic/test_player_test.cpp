// The virtual microphone's test player with fake engines: nothing to play, no device, an engine
// that comes too late, a configuration change, and a play that reaches the device.

#include "QuorAudio/virtualmic/virtual_mic_test_player.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Log = MacCaptureLog;

// Renders the buffer from its own thread, as a device would, until stopped.
class RenderingEngine final : public AudioIoStream {
 public:
  // The thread starts inside the constructor, so rendering does not wait for start(). This works
  // because stopped and rendered are declared before thread_ and are already initialised when the
  // loop first uses them.
  explicit RenderingEngine(std::shared_ptr<SpeechPlaybackBuffer> buffer)
      : thread_([this, buffer] {
          // 480 samples are 10 ms at 48,000 Hz, but the loop sleeps for only 1 ms between blocks,
          // so a play can finish faster than real time.
          std::vector<float> block(480);
          while (!stopped.load()) {
            std::fill(block.begin(), block.end(), 0.0f);
            rendered += buffer->render(block);
            std::this_thread::sleep_for(1ms);
          }
        }) {}
  // stop() has to come before join(), because the loop ends only once it sees the flag.
  ~RenderingEngine() override {
    stop();
    thread_.join();
  }
  PcmFormat format() const override { return {48000, 1, PcmSampleType::float32, true}; }
  std::expected<void, AudioError> start() override { return {}; }
  void stop() override { stopped.store(true); }
  void sync(const std::function<void()>& job) override { job(); }
  std::atomic<bool> stopped{false};
  std::atomic<std::int64_t> rendered{0};

 private:
  std::thread thread_;
};

struct Rig {
  int lookups = 0;
  std::optional<AudioDeviceId> device = 5;
  std::vector<Log::Event> logs;
  std::vector<std::shared_ptr<RenderingEngine>> engines;
  std::mutex enginesMutex;  // the build runs on the bounded call's worker
  // When set, the build is held until the future is ready: an engine that comes late whatever
  // the machine's load. Only a held build runs into the short bound.
  std::optional<std::shared_future<void>> buildGate;
  double bound = 30.0;
  // Reports a change from inside observe itself, before the player has received its return value.
  bool changeAtOnce = false;

  // Gives null while engine i has not been added yet, so a test can poll it.
  std::shared_ptr<RenderingEngine> engine(std::size_t i) {
    std::lock_guard lock(enginesMutex);
    return i < engines.size() ? engines[i] : nullptr;
  }
  std::size_t engineCount() {
    std::lock_guard lock(enginesMutex);
    return engines.size();
  }

  // The callbacks keep a raw pointer to this rig, so the rig has to outlive the player and also a
  // build that is still held after play has given up.
  std::unique_ptr<VirtualMicTestPlayer> player() {
    VirtualMicProbe probe;
    probe.lookup = [this] {
      ++lookups;
      return device;
    };
    auto p = std::make_unique<VirtualMicTestPlayer>(probe);
    p->bounds.timeout = bound;
    p->makeEngine = [this](AudioDeviceId, double, std::shared_ptr<SpeechPlaybackBuffer> buffer)
        -> std::expected<std::shared_ptr<AudioIoStream>, AudioError> {
      auto engine = std::make_shared<RenderingEngine>(buffer);
      {
        // The lock ends before the gate is waited on; otherwise engine() and engineCount() would
        // block for as long as the build is held.
        std::lock_guard lock(enginesMutex);
        engines.push_back(engine);
      }
      if (buildGate) (void)buildGate->wait_for(30s);
      return engine;
    };
    p->observe = [this](AudioDeviceId, std::function<void()> changed) -> std::shared_ptr<void> {
      if (changeAtOnce) changed();
      return nullptr;
    };
    p->log = [this](const Log::Event& event) { logs.push_back(event); };
    return p;
  }

  std::expected<void, AudioError> play(std::vector<float> samples) {
    auto p = player();
    // Stays empty until the play ends, which is what the pump waits for. A play that does not end
    // in time fails the expectation and is then returned as unavailable.
    std::optional<std::expected<void, AudioError>> result;
    auto task = TaskHandle::start([&, speech = SynthesizedSpeech{std::move(samples), 48000}](
                                      CancellationToken) -> QCoro::Task<void> {
      auto playing = p->play(speech);
      result = co_await std::move(playing);
    });
    EXPECT_TRUE(testing::pumpUntil([&] { return result.has_value(); }, 30s));
    return result.value_or(std::unexpected(AudioError::unavailable()));
  }
};

// Polls what other threads change, without running the event loop. The last done() call still
// counts a condition that came true just at the deadline.
template <typename Predicate>
bool waitFor(Predicate done) {
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  return done();
}

const AudioError kFailed = AudioError::captureFailed("virtual mic output");

TEST(VirtualMicTestPlayer, NothingToPlayOrNoDevice) {
  Rig rig;
  EXPECT_TRUE(rig.play({}).has_value());
  // Empty speech succeeds before a device is even looked up, so it also works with no device.
  EXPECT_EQ(rig.lookups, 0);
  rig.device.reset();
  EXPECT_EQ(rig.play(std::vector<float>(4800, 0.1f)).error(), AudioError::unavailable());
  EXPECT_TRUE(rig.logs.empty());
  EXPECT_TRUE(rig.engines.empty());
}

TEST(VirtualMicTestPlayer, PlaysEverySampleAndStopsTheEngine) {
  Rig rig;
  EXPECT_TRUE(rig.play(std::vector<float>(9600, 0.1f)).has_value());
  ASSERT_EQ(rig.engines.size(), 1U);
  // 9600 samples are 20 blocks of 480. The count must be exact, so an engine stopped before the
  // buffer is drained would show here as a smaller number.
  EXPECT_EQ(rig.engines[0]->rendered.load(), 9600);
  EXPECT_TRUE(rig.engines[0]->stopped.load());
}

TEST(VirtualMicTestPlayer, AnEngineTooLateIsLoggedAndStoppedWhenItArrives) {
  Rig rig;
  std::promise<void> release;
  rig.buildGate = release.get_future().share();
  rig.bound = 0.2;
  EXPECT_EQ(rig.play(std::vector<float>(4800, 0.1f)).error(), kFailed);
  EXPECT_EQ(rig.logs, std::vector<Log::Event>{Log::TestPlaybackStartFailed{true}});
  // The worker may reach the build only after the player gave up.
  const bool built = waitFor([&] { return rig.engine(0) != nullptr; });
  EXPECT_TRUE(built);
  if (built) {
    EXPECT_FALSE(rig.engine(0)->stopped.load()) << "stopped before it came";
  }
  // Only now can the build return its engine, after play has already failed. The rig still holds a
  // reference, so the destructor cannot be what sets stopped.
  release.set_value();
  if (built) {
    EXPECT_TRUE(waitFor([&] { return rig.engine(0)->stopped.load(); }));
  }
  EXPECT_EQ(rig.engineCount(), 1U);
}

TEST(VirtualMicTestPlayer, AConfigurationChangeEvenAtOnceEndsThePlay) {
  Rig rig;
  rig.changeAtOnce = true;
  EXPECT_EQ(rig.play(std::vector<float>(48000, 0.1f)).error(), kFailed);
  ASSERT_EQ(rig.engines.size(), 1U);
  EXPECT_TRUE(rig.engines[0]->stopped.load());
  // 48,000 samples need 100 blocks with a sleep after each, so a play that ends at once falls well
  // short.
  EXPECT_LT(rig.engines[0]->rendered.load(), 48000);
}

}  // namespace
}  // namespace quor
