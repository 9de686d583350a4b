// The application's side of the virtual microphone on a real, private PipeWire whose module
// accepts this test binary as the application: the probe finds the device and its driver
// version and sees it vanish and return; the passthrough carries a microphone tone into it, as
// pw-record hears it, and follows a new default input; the test player is heard there too.

#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "QuorAudio/virtualmic/virtual_mic_feed_coordinator.h"
#include "QuorAudio/virtualmic/virtual_mic_test_player.h"
#include "core/async/task.h"
#include "tests/audio/pipewire/pipewire_test_support.h"
#include "tests/plugin/pipewire/virtualmic_pipewire_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using test::Child;

[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

constexpr char kSource[] = "io.quortech.translate.virtualmic";

fs::path dropIn() {
  return fs::path(std::getenv("XDG_CONFIG_HOME")) /
         "pipewire/pipewire.conf.d/60-quor-virtualmic.conf";
}

// The module, with this binary as the one program that may write.
void writeDropIn() {
  const fs::path module = fs::path(QUOR_VIRTUALMIC_MODULE).replace_extension();
  std::ofstream(dropIn()) << "context.modules = [\n  { name = \""
                          << fs::relative(module, QUOR_PIPEWIRE_MODULE_DIR).string()
                          << "\"\n    args = { quor.virtualmic.allowed-binary = \""
                          << fs::read_symlink("/proc/self/exe").string() << "\" } }\n]\n";
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

template <typename Predicate>
bool eventually(Predicate done, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(50ms);
  }
  return true;
}

class VirtualMicApplication : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    writeDropIn();
    ASSERT_TRUE(test::restartPipeWire());
    ASSERT_TRUE(test::waitForNode(kSource, true));
  }

  void SetUp() override {
    auto opened = openPipeWireAudioPlatform();
    ASSERT_TRUE(opened);
    probe.platform = std::shared_ptr<AudioPlatform>(std::move(*opened));
  }

  // Records the virtual microphone while `body` runs, once the recorder is linked and running;
  // the left channel of what it heard. `body` is given what the recorder heard so far, to wait
  // on instead of on the clock.
  template <typename Body>
  std::vector<float> recordWhile(const std::string& name, Body body) {
    const std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    {
      Child recorder({"pw-record", "--target", kSource, path});
      EXPECT_TRUE(test::waitUntil([&] { return test::recordedMoreThan(path, 4800); }));
      body([&path] { return test::readWavLeft(path); });
    }
    return test::readWavLeft(path);
  }

  // Plays a tone into a null source, as a microphone would deliver it.
  std::unique_ptr<Child> playInto(const std::string& source, double frequency) {
    const QString tone =
        test::writeToneWav(dir, QString::fromStdString(source) + ".wav", frequency, 0.5, 30);
    auto player = std::make_unique<Child>(
        std::vector<std::string>{"pw-play", "--target", "0", "-P",
                                 "{ node.name = play-" + source + " }", tone.toStdString()});
    EXPECT_TRUE(eventually([&] {
      return run("pw-link play-" + source + ":output_FL " + source + ":input_FL >/dev/null 2>&1") &&
             run("pw-link play-" + source + ":output_FR " + source + ":input_FR >/dev/null 2>&1");
    }));
    return player;
  }

  QTemporaryDir dir;
  VirtualMicProbe probe;
};

TEST_F(VirtualMicApplication, ProbeFindsTheDeviceAndItsVersionAndFollowsTheDeviceList) {
  ASSERT_TRUE(probe.deviceID());
  EXPECT_EQ(probe.installedVersion(), 1);
  EXPECT_EQ(probe.platform->device(*probe.deviceID())->modelUID,
            "io.quortech.translate.virtualmic.1");

  std::mutex mutex;
  std::vector<std::optional<std::int64_t>> seen;
  auto reader = TaskHandle::start([&, probe = probe](CancellationToken token) -> QCoro::Task<void> {
    auto changes = probe.changes();
    while (auto version = co_await changes.next(token)) {
      std::lock_guard lock(mutex);
      seen.push_back(*version);
    }
  });
  const auto last = [&]() -> std::optional<std::optional<std::int64_t>> {
    std::lock_guard lock(mutex);
    if (seen.empty()) return std::nullopt;
    return seen.back();
  };
  // Gone with the module, back with it.
  fs::remove(dropIn());
  ASSERT_TRUE(test::restartPipeWire());
  EXPECT_TRUE(testing::pumpUntil([&] { return last() == std::optional<std::int64_t>(); }, 15s));
  EXPECT_FALSE(probe.deviceID());
  EXPECT_FALSE(probe.installedVersion());
  writeDropIn();
  ASSERT_TRUE(test::restartPipeWire());
  EXPECT_TRUE(testing::pumpUntil([&] { return last() == std::optional<std::int64_t>(1); }, 15s));
  EXPECT_TRUE(probe.deviceID());
}

TEST_F(VirtualMicApplication, PassthroughCarriesTheMicrophoneAndFollowsANewDefaultInput) {
  ASSERT_TRUE(
      run("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
          "node.name = quor-test-mic2 media.class = Audio/Source/Virtual "
          "object.linger = true audio.position = [ FL FR ] }' >/dev/null"));
  ASSERT_TRUE(
      eventually([&] { return probe.platform->deviceByUID("quor-test-mic2").has_value(); }));
  ASSERT_TRUE(
      run("pw-metadata -n default 0 default.configured.audio.source "
          "'{ \"name\": \"quor-test-mic\" }' Spa:String:JSON >/dev/null"));
  ASSERT_TRUE(eventually([&] {
    const auto input = probe.platform->defaultInputDevice();
    return input && probe.platform->device(*input)->uid == "quor-test-mic";
  }));
  auto first = playInto("quor-test-mic", 500);
  auto second = playInto("quor-test-mic2", 700);

  auto coordinator = VirtualMicFeedCoordinator::live(probe);
  const auto heard = recordWhile("passthrough.wav", [&](const auto& soFar) {
    coordinator->setMicrophoneOn(true, PassthroughStopReason::user);
    coordinator->sync();
    // A second and a half of the tone, however late the machine delivers it.
    EXPECT_TRUE(test::waitUntil([&] { return test::measureTone(soFar()).loudFrames > 72000; }));
  });
  ASSERT_TRUE(coordinator->isRunning());
  const auto m = test::measureTone(heard);
  EXPECT_GT(m.loudFrames, 48000U);
  EXPECT_NEAR(m.frequency, 500, 5);
  EXPECT_NEAR(m.rms, 0.5 / std::sqrt(2.0), 0.05);

  // A new default input: the passthrough reopens on it.
  const auto lastSecond = [](const std::vector<float>& samples) {
    return samples.size() < 48000 ? std::vector<float>()
                                  : std::vector<float>(samples.end() - 48000, samples.end());
  };
  const auto moved = recordWhile("moved.wav", [&](const auto& soFar) {
    ASSERT_TRUE(
        run("pw-metadata -n default 0 default.configured.audio.source "
            "'{ \"name\": \"quor-test-mic2\" }' Spa:String:JSON >/dev/null"));
    // Most of the last second is the new input once its median period is; a second later all
    // of it is.
    std::size_t switched = 0;
    EXPECT_TRUE(test::waitUntil([&] {
      const auto samples = soFar();
      switched = samples.size();
      return std::abs(test::measureTone(lastSecond(samples)).frequency - 700) <= 5;
    }));
    EXPECT_TRUE(test::waitUntil([&] { return soFar().size() > switched + 48000; }));
  });
  EXPECT_TRUE(coordinator->isRunning());
  EXPECT_NEAR(test::measureTone(lastSecond(moved)).frequency, 700, 5);

  coordinator->setMicrophoneOn(false, PassthroughStopReason::user);
  coordinator->sync();
  EXPECT_FALSE(coordinator->isRunning());
}

TEST_F(VirtualMicApplication, TestPlayerIsHeardInTheVirtualMicrophone) {
  SynthesizedSpeech speech;
  speech.sampleRate = 48000;
  for (int i = 0; i < 48000; ++i) {
    speech.samples.push_back(
        float(0.4 * std::sin(2 * std::numbers::pi * 440.0 * double(i) / 48000.0)));
  }
  std::optional<std::expected<void, AudioError>> result;
  const auto heard = recordWhile("test.wav", [&](const auto& soFar) {
    auto player = std::make_shared<VirtualMicTestPlayer>(probe);
    auto task = TaskHandle::start([&, player](CancellationToken) -> QCoro::Task<void> {
      auto playing = player->play(speech);
      result = co_await std::move(playing);
    });
    EXPECT_TRUE(testing::pumpUntil([&] { return result.has_value(); }, 30s));
    // The end of the speech reached the recorder.
    EXPECT_TRUE(test::waitUntil([&] { return test::toneEndedIn(soFar()); }));
  });
  ASSERT_TRUE(result && result->has_value());
  const auto m = test::measureTone(heard);
  EXPECT_NEAR(m.frequency, 440, 5);
  EXPECT_NEAR(m.rms, 0.4 / std::sqrt(2.0), 0.03);
  // Most of the second: the recorder, an ordinary process, drops audio when the machine is busy.
  EXPECT_GT(m.loudFrames, 30000U);
}

}  // namespace
}  // namespace quor
