// Runs against a real, private PipeWire with WirePlumber (with_pipewire.sh starts them): other
// processes are pw-play and pw-record, so the tap, the microphone path, pinned outputs and the
// server restarting are checked end to end.

#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "QuorAudio/platform/realtime_probe.h"
#include "tests/audio/pipewire/pipewire_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Re-runs this binary inside the private server before anything else starts.
[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = 15s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

using test::Child;

int run(const std::string& command) { return std::system(command.c_str()); }

QString writeTone(const QTemporaryDir& dir, const QString& name, double frequency, double amplitude,
                  double seconds = 30) {
  return test::writeToneWav(dir, name, frequency, amplitude, seconds);
}

// Mono samples from a real-time callback: one writer, readers see what was published.
struct Recorder {
  std::vector<float> samples = std::vector<float>(48000 * 120);
  std::atomic<std::size_t> count{0};
  std::atomic<int> callbacks{0};
  std::atomic<std::uint32_t> lastFrames{0};
  double rate = 48000;

  void add(const PcmBufferList& list) {
    callbacks.fetch_add(1);
    lastFrames.store(list.frames);
    if (list.buffers.empty()) return;
    const auto& view = list.buffers[0];
    const auto* data = static_cast<const float*>(view.data);
    std::size_t n = count.load(std::memory_order_relaxed);
    for (std::uint32_t frame = 0; frame < list.frames && n < samples.size(); ++frame, ++n) {
      float sum = 0;
      for (std::uint32_t c = 0; c < view.channels; ++c) sum += data[frame * view.channels + c];
      samples[n] = sum / float(view.channels);
    }
    count.store(n, std::memory_order_release);
  }

  // Root mean square of the newest `n` samples; none until there are that many.
  std::optional<double> rms(std::size_t n) const {
    const std::size_t end = count.load(std::memory_order_acquire);
    if (end < n) return std::nullopt;
    double sum = 0;
    for (std::size_t i = end - n; i < end; ++i) sum += double(samples[i]) * samples[i];
    return std::sqrt(sum / double(n));
  }

  // Sign changes per second over the newest `n` samples.
  double crossingsPerSecond(std::size_t n) const {
    const std::size_t end = count.load(std::memory_order_acquire);
    int crossings = 0;
    for (std::size_t i = end - n + 1; i < end; ++i) {
      if ((samples[i - 1] < 0) != (samples[i] < 0)) ++crossings;
    }
    return crossings * rate / double(n);
  }

  bool levelWithin(double low, double high, std::size_t n = 4800) const {
    const auto level = rms(n);
    return level && *level >= low && *level <= high;
  }

  // The levels of the 10 ms windows in the newest `n` samples: a block the loaded machine dropped
  // or delayed on the way lowers only the window it falls in.
  std::vector<double> windowLevels(std::size_t n) const {
    constexpr std::size_t kWindow = 480;
    const std::size_t end = count.load(std::memory_order_acquire);
    std::vector<double> levels;
    if (end < n) return levels;
    for (std::size_t at = end - n; at + kWindow <= end; at += kWindow) {
      double sum = 0;
      for (std::size_t i = at; i < at + kWindow; ++i) sum += double(samples[i]) * samples[i];
      levels.push_back(std::sqrt(sum / double(kWindow)));
    }
    return levels;
  }

  std::optional<double> medianLevel(std::size_t n) const {
    auto levels = windowLevels(n);
    if (levels.empty()) return std::nullopt;
    const auto middle = levels.begin() + std::ptrdiff_t(levels.size() / 2);
    std::nth_element(levels.begin(), middle, levels.end());
    return *middle;
  }
};

// The tone arrives at its level, then holds it over 200 ms (the median of their 10 ms windows)
// at its frequency (not checked when NaN: a mix of tones).
void expectTone(const Recorder& recorder, double low, double high, double frequency) {
  ASSERT_TRUE(eventually([&] { return recorder.levelWithin(low, high); }))
      << "level " << recorder.rms(4800).value_or(-1);
  const std::size_t from = recorder.count.load();
  ASSERT_TRUE(eventually([&] { return recorder.count.load() > from + 9600; }));
  // A stream moved or a block dropped on a loaded machine may dent a stretch; a wrong level never
  // holds over one.
  EXPECT_TRUE(eventually([&] {
    const double held = recorder.medianLevel(9600).value_or(-1);
    return held >= low && held <= high;
  })) << recorder.medianLevel(9600).value_or(-1);
  if (!std::isnan(frequency)) {
    // A loaded machine may drop a cycle now and then; a wrong frequency never settles.
    EXPECT_TRUE(eventually([&] {
      return std::abs(recorder.crossingsPerSecond(9600) - 2 * frequency) <= 20;
    })) << recorder.crossingsPerSecond(9600);
  }
}

// Root mean square of the newest `n` float samples a recording child wrote.
std::optional<double> fileRms(const QString& path, std::size_t n) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const qint64 size = file.size() / 4 * 4;
  if (size < qint64(n * 4)) return std::nullopt;
  file.seek(size - qint64(n * 4));
  const QByteArray bytes = file.read(qint64(n * 4));
  std::vector<float> values(n);
  std::memcpy(values.data(), bytes.constData(), n * 4);
  double sum = 0;
  for (float v : values) sum += double(v) * v;
  return std::sqrt(sum / double(n));
}

// What reaches the test speakers, recorded by another process from the sink's monitor.
std::unique_ptr<Child> recordSpeakers(const QString& path) {
  return std::make_unique<Child>(
      std::vector<std::string>{"pw-record", "--target", "quor-test-speakers", "-P",
                               "{ stream.capture.sink = true }", "--rate", "48000", "--channels",
                               "1", "--format", "f32", "-"},
      path);
}

// A tone rendered from this process, phase kept across callbacks.
struct ToneRenderer {
  double frequency = 440;
  float amplitude = 0.5f;
  std::int64_t phase = 0;
  std::atomic<std::int64_t> rendered{0};

  void render(float* out, std::int64_t frames) {
    for (std::int64_t i = 0; i < frames; ++i, ++phase) {
      out[i] =
          amplitude * float(std::sin(2 * std::numbers::pi * frequency * double(phase) / 48000));
    }
    rendered.fetch_add(frames);
  }
};

class PipeWirePlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto opened = openPipeWireAudioPlatform();
    ASSERT_TRUE(opened.has_value()) << toString(opened.error()).toStdString();
    platform_ = std::move(*opened);
  }

  std::unique_ptr<AudioIoStream> startTap(Recorder& recorder, bool muted,
                                          std::atomic<int>* ticks = nullptr,
                                          std::int64_t bufferFrames = 480) {
    SystemTapCallbacks callbacks;
    callbacks.io = [&recorder](const PcmBufferList& list) { recorder.add(list); };
    callbacks.tick = [ticks] {
      if (ticks != nullptr) ticks->fetch_add(1);
    };
    auto tap = platform_->openSystemTap({.muted = muted, .bufferFrames = bufferFrames}, callbacks);
    EXPECT_TRUE(tap.has_value());
    if (!tap) return nullptr;
    const auto started = (*tap)->start();
    EXPECT_TRUE(started.has_value()) << toString(started.error()).toStdString();
    return std::move(*tap);
  }

  std::unique_ptr<Child> play(const QString& wav, const std::string& target = {}) {
    std::vector<std::string> args{"pw-play"};
    if (!target.empty()) args.insert(args.end(), {"--target", target});
    args.push_back(wav.toStdString());
    return std::make_unique<Child>(std::move(args));
  }

  QTemporaryDir dir_;
  std::unique_ptr<AudioPlatform> platform_;
};

TEST_F(PipeWirePlatformTest, DevicesAndDefaultsComeFromTheServer) {
  const auto speakers = platform_->deviceByUID(QStringLiteral("quor-test-speakers"));
  const auto mic = platform_->deviceByUID(QStringLiteral("quor-test-mic"));
  ASSERT_TRUE(speakers && mic);
  EXPECT_EQ(platform_->defaultOutputDevice(), speakers);
  EXPECT_EQ(platform_->defaultInputDevice(), mic);
  EXPECT_FALSE(platform_->deviceByUID(QStringLiteral("no-such-node")));

  const auto description = platform_->device(*speakers);
  ASSERT_TRUE(description);
  EXPECT_EQ(description->uid, QStringLiteral("quor-test-speakers"));
  EXPECT_EQ(description->outputChannels, 2);
  EXPECT_EQ(description->inputChannels, 0);
  EXPECT_EQ(description->transportType, std::nullopt);  // a null sink is no local device
  EXPECT_EQ(platform_->device(*mic)->inputChannels, 2);
  EXPECT_TRUE(platform_->microphoneAuthorized());

  std::atomic<int> devicesChanged{0};
  std::atomic<int> outputChanged{0};
  auto devicesWatch =
      platform_->watch(AudioPlatformSignal::devicesChanged, [&] { ++devicesChanged; });
  auto outputWatch =
      platform_->watch(AudioPlatformSignal::defaultOutputChanged, [&] { ++outputChanged; });
  ASSERT_EQ(run("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
                "node.name = quor-test-other media.class = Audio/Sink object.linger = true "
                "audio.position = [ FL FR ] }' >/dev/null"),
            0);
  std::optional<AudioDeviceId> other;
  ASSERT_TRUE(eventually([&] {
    other = platform_->deviceByUID(QStringLiteral("quor-test-other"));
    return other.has_value();
  }));
  EXPECT_TRUE(eventually([&] { return devicesChanged.load() > 0; }));
  ASSERT_TRUE(test::setDefaultSink(
      *other, [&] { return eventually([&] { return outputChanged.load() > 0; }); }));
  EXPECT_EQ(platform_->defaultOutputDevice(), other);

  // After the watch ends its handler is never called again.
  outputWatch.reset();
  ASSERT_TRUE(test::setDefaultSink(*speakers, [&] {
    return eventually([&] { return platform_->defaultOutputDevice() == speakers; });
  }));
  EXPECT_EQ(outputChanged.load(), 1);
  run("pw-cli destroy " + std::to_string(*other) + " >/dev/null");
}

TEST_F(PipeWirePlatformTest, TapHearsAnotherProcessAtItsLevel) {
  const QString wav = writeTone(dir_, "tone.wav", 1000, 0.5);
  // The server takes the block size asked for as the latency it may round down (to 256 for 480
  // by default); callbacks of any size work.
  for (const std::int64_t blockFrames : {480, 1024}) {
    SCOPED_TRACE(blockFrames);
    realtime::resetCounters();
    Recorder recorder;
    std::atomic<int> ticks{0};
    auto tap = startTap(recorder, false, &ticks, blockFrames);
    ASSERT_TRUE(tap);
    EXPECT_EQ(tap->format().channels, 1);
    EXPECT_EQ(tap->format().sampleRate, 48000);
    // Ticks run while nothing plays.
    EXPECT_TRUE(eventually([&] { return ticks.load() >= 10; }));

    auto player = play(wav);
    // A tone of amplitude 0.5 on both channels: RMS 0.354 after averaging (adding would give
    // 0.707).
    expectTone(recorder, 0.33, 0.38, 1000);
    EXPECT_LE(recorder.lastFrames.load(), std::uint32_t(blockFrames));
    EXPECT_GT(recorder.lastFrames.load(), std::uint32_t(blockFrames / 2));
    EXPECT_TRUE(eventually([&] { return platform_->anyOtherProcessPlaying(); }));

    player.reset();
    tap->stop();
    const int calls = recorder.callbacks.load();
    const int ticked = ticks.load();
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(recorder.callbacks.load(), calls);
    EXPECT_EQ(ticks.load(), ticked);
    tap->stop();  // a second stop does nothing
#ifdef QUOR_REALTIME_HOOKS
    EXPECT_EQ(realtime::allocations(), 0);
    EXPECT_EQ(realtime::locks(), 0);
#endif
    EXPECT_TRUE(eventually([&] { return !platform_->anyOtherProcessPlaying(); }));
  }
}

TEST_F(PipeWirePlatformTest, TapLeavesOurOwnPlaybackOut) {
  realtime::resetCounters();
  ToneRenderer tone;
  auto output = platform_->openOutput(
      std::nullopt, 480, [&](float* out, std::int64_t frames) { tone.render(out, frames); });
  ASSERT_TRUE(output);
  ASSERT_TRUE((*output)->start().has_value());
  EXPECT_FALSE(platform_->anyOtherProcessPlaying());

  Recorder recorder;
  auto tap = startTap(recorder, false);
  ASSERT_TRUE(tap);
  auto player = play(writeTone(dir_, "quiet.wav", 1000, 0.1));
  // Only the quiet foreign tone (RMS 0.071); ours would lift it above 0.35.
  EXPECT_TRUE(eventually([&] { return recorder.levelWithin(0.06, 0.085); }))
      << recorder.rms(4800).value_or(-1);
  const std::size_t from = recorder.count.load();
  EXPECT_TRUE(eventually([&] { return recorder.count.load() > from + 24000; }));
  // The quiet tone held, by the median of the 10 ms windows; and ours in none of them: no window
  // of the quiet tone alone can pass its peak of 0.1.
  const auto levels = recorder.windowLevels(24000);
  ASSERT_FALSE(levels.empty());
  const double held = recorder.medianLevel(24000).value_or(-1);
  EXPECT_GE(held, 0.06);
  EXPECT_LE(held, 0.085);
  EXPECT_LE(*std::ranges::max_element(levels), 0.1);
  EXPECT_GT(tone.rendered.load(), 0);
#ifdef QUOR_REALTIME_HOOKS
  EXPECT_EQ(realtime::allocations(), 0);
  EXPECT_EQ(realtime::locks(), 0);
#endif
}

TEST_F(PipeWirePlatformTest, SyncRunsBetweenCallbacksAndAStoppedStreamStartsAgain) {
  std::atomic<bool> inJob{false};
  std::atomic<int> overlaps{0};
  std::atomic<std::int64_t> rendered{0};
  auto output = platform_->openOutput(std::nullopt, 480, [&](float* out, std::int64_t frames) {
    if (inJob.load()) ++overlaps;
    std::fill_n(out, frames, 0.0f);
    rendered.fetch_add(frames);
  });
  ASSERT_TRUE(output);
  ASSERT_TRUE((*output)->start().has_value());
  for (int i = 0; i < 5; ++i) {
    (*output)->sync([&] {
      inJob = true;
      std::this_thread::sleep_for(15ms);  // spans a block or two
      inJob = false;
    });
  }
  EXPECT_EQ(overlaps.load(), 0);

  (*output)->stop();
  const auto stoppedAt = rendered.load();
  ASSERT_TRUE((*output)->start().has_value());
  EXPECT_TRUE(eventually([&] { return rendered.load() > stoppedAt + 4800; }));
}

TEST_F(PipeWirePlatformTest, MutedTapSilencesTheSpeakersUntilItStops) {
  const QString speakers = dir_.filePath("speakers.raw");
  auto recording = recordSpeakers(speakers);
  auto player = play(writeTone(dir_, "tone.wav", 1000, 0.5));
  // The monitor's own downmix of the two channels gives 0.5; anything well above silence will do.
  ASSERT_TRUE(eventually([&] { return fileRms(speakers, 4800).value_or(0) > 0.3; }));

  // The tap's private sink is no device of ours.
  std::atomic<int> devicesChanged{0};
  auto watch = platform_->watch(AudioPlatformSignal::devicesChanged, [&] { ++devicesChanged; });
  const auto speakersId = platform_->defaultOutputDevice();

  Recorder recorder;
  auto tap = startTap(recorder, true);
  ASSERT_TRUE(tap);
  expectTone(recorder, 0.33, 0.38, 1000);
  EXPECT_EQ(platform_->defaultOutputDevice(), speakersId);
  EXPECT_TRUE(eventually([&] { return fileRms(speakers, 4800).value_or(1) < 0.01; }));

  // A stream that starts while the tap runs is taken off the speakers too: the tap hears both
  // tones (RMS 0.5), the speakers neither.
  auto second = play(writeTone(dir_, "second.wav", 700, 0.5));
  expectTone(recorder, 0.47, 0.53, std::nan(""));
  EXPECT_LT(fileRms(speakers, 9600).value_or(1), 0.01);

  tap->stop();
  EXPECT_TRUE(eventually([&] { return fileRms(speakers, 4800).value_or(0) > 0.3; }));
  EXPECT_EQ(devicesChanged.load(), 0);
}

TEST_F(PipeWirePlatformTest, MicrophoneDeliversTheSourceInItsOwnFormat) {
  const auto mic = platform_->deviceByUID(QStringLiteral("quor-test-mic"));
  ASSERT_TRUE(mic);
  Recorder recorder;
  std::atomic<int> changed{0};
  auto input = platform_->openInput(
      mic, 480, [&](const PcmBufferList& list) { recorder.add(list); }, [&] { ++changed; });
  ASSERT_TRUE(input);
  EXPECT_EQ((*input)->format().channels, 2);
  EXPECT_EQ((*input)->format().sampleRate, 48000);
  ASSERT_TRUE((*input)->start().has_value());

  // A playback stream cannot target a source; link it into the virtual microphone by hand.
  auto player = play(writeTone(dir_, "tone.wav", 500, 0.5), "0");
  EXPECT_TRUE(eventually([&] {
    return run("pw-link pw-play:output_FL quor-test-mic:input_FL >/dev/null 2>&1") == 0 &&
           run("pw-link pw-play:output_FR quor-test-mic:input_FR >/dev/null 2>&1") == 0;
  }));
  expectTone(recorder, 0.33, 0.38, 500);
  EXPECT_EQ(changed.load(), 0);
}

TEST_F(PipeWirePlatformTest, InputAtTheDeviceRateReportsItsDeviceGoingAway) {
  ASSERT_EQ(run("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
                "node.name = quor-test-headset media.class = Audio/Source/Virtual "
                "audio.rate = 44100 object.linger = true audio.position = [ MONO ] }' >/dev/null"),
            0);
  std::optional<AudioDeviceId> headset;
  ASSERT_TRUE(eventually([&] {
    headset = platform_->deviceByUID(QStringLiteral("quor-test-headset"));
    return headset && platform_->device(*headset)->inputChannels == 1;
  }));
  Recorder recorder;
  recorder.rate = 44100;
  std::atomic<int> changed{0};
  auto input = platform_->openInput(
      headset, 480, [&](const PcmBufferList& list) { recorder.add(list); }, [&] { ++changed; });
  ASSERT_TRUE(input);
  EXPECT_EQ((*input)->format().channels, 1);
  EXPECT_EQ((*input)->format().sampleRate, 44100);
  ASSERT_TRUE((*input)->start().has_value());

  // Blocks of the graph's size converted to the device's rate arrive whole and continuous.
  auto player = play(writeTone(dir_, "tone.wav", 500, 0.5), "0");
  EXPECT_TRUE(eventually([&] {
    return run("pw-link pw-play:output_FL quor-test-headset:input_MONO >/dev/null 2>&1") == 0;
  }));
  expectTone(recorder, 0.33, 0.38, 500);
  EXPECT_EQ(changed.load(), 0);

  ASSERT_EQ(run("pw-cli destroy " + std::to_string(*headset) + " >/dev/null"), 0);
  EXPECT_TRUE(eventually([&] { return changed.load() == 1; }));
  (*input)->stop();
  const int calls = recorder.callbacks.load();
  std::this_thread::sleep_for(50ms);
  EXPECT_EQ(recorder.callbacks.load(), calls);
}

TEST_F(PipeWirePlatformTest, PinnedOutputNeverFallsBackToTheSpeakers) {
  ASSERT_EQ(run("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
                "node.name = quor-test-pinned media.class = Audio/Sink object.linger = true "
                "audio.position = [ FL FR ] }' >/dev/null"),
            0);
  std::optional<AudioDeviceId> pinned;
  ASSERT_TRUE(eventually([&] {
    pinned = platform_->deviceByUID(QStringLiteral("quor-test-pinned"));
    return pinned.has_value();
  }));
  const QString speakers = dir_.filePath("speakers.raw");
  auto recording = recordSpeakers(speakers);
  ToneRenderer tone;
  auto output = platform_->openOutput(
      pinned, 480, [&](float* out, std::int64_t frames) { tone.render(out, frames); });
  ASSERT_TRUE(output);
  ASSERT_TRUE((*output)->start().has_value());
  EXPECT_EQ((*output)->format().channels, 1);
  EXPECT_TRUE(eventually([&] { return tone.rendered.load() > 48000; }));

  ASSERT_EQ(run("pw-cli destroy " + std::to_string(*pinned) + " >/dev/null"), 0);
  ASSERT_TRUE(
      eventually([&] { return !platform_->deviceByUID(QStringLiteral("quor-test-pinned")); }));
  // The recording runs all along; a second of it after the sink went must still be silent.
  const QFile file(speakers);
  const qint64 from = file.size();
  ASSERT_TRUE(eventually([&] { return QFile(speakers).size() > from + 48000 * 4; }));
  EXPECT_LT(fileRms(speakers, 48000).value_or(1), 0.001);
  (*output)->stop();

  // Started again with its node gone, it fails rather than play on the speakers.
  const auto restarted = (*output)->start();
  EXPECT_EQ(restarted, std::unexpected(AudioError::unavailable()));
  EXPECT_LT(fileRms(speakers, 48000).value_or(1), 0.001);
}

TEST_F(PipeWirePlatformTest, StreamsComeBackWhenTheServiceRestarts) {
  std::atomic<int> restarts{0};
  auto watch = platform_->watch(AudioPlatformSignal::serviceRestarted, [&] { ++restarts; });
  ToneRenderer tone;
  auto output = platform_->openOutput(
      std::nullopt, 480, [&](float* out, std::int64_t frames) { tone.render(out, frames); });
  ASSERT_TRUE(output);
  ASSERT_TRUE((*output)->start().has_value());
  Recorder recorder;
  auto tap = startTap(recorder, false);
  ASSERT_TRUE(tap);

  ASSERT_EQ(run("sh \"$QUOR_PIPEWIRE_SCRIPT\" --restart"), 0);
  ASSERT_TRUE(eventually([&] { return restarts.load() == 1; }));
  // The default output and the tap work again on the new server.
  EXPECT_TRUE(platform_->defaultOutputDevice().has_value());
  const auto before = tone.rendered.load();
  EXPECT_TRUE(eventually([&] { return tone.rendered.load() > before + 48000; }));
  auto player = play(writeTone(dir_, "tone.wav", 1000, 0.5));
  expectTone(recorder, 0.33, 0.38, 1000);
}

}  // namespace
}  // namespace quor
