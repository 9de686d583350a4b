// The system-audio source and the capture graph as the application runs them, on a real,
// private PipeWire with WirePlumber (with_pipewire.sh starts them): another process plays a tone
// through pw-play, the microphone is a null source, and the server is restarted under a running
// capture. A disabled case measures the graph's CPU use beside the simulated platform's.

#include "QuorAudio/capture/mac_capture_graph.h"
#include "QuorAudio/pipewire/pipewire_audio_platform.h"
#include "QuorAudio/platform/realtime_probe.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "QuorAudio/tap/system_audio_tap_source.h"
#include "core/async/task.h"
#include "tests/audio/pipewire/pipewire_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <fstream>
#include <functional>
#include <memory>
#include <numbers>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

// Re-runs this binary inside the private server before anything else starts.
[[maybe_unused]] const bool kReexecuted = test::reexecInsidePrivatePipeWire(QUOR_PIPEWIRE_SCRIPT);

// Runs this thread's event loop until done() holds or `limit` passed.
bool pumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s) {
  QTimer heartbeat;  // keeps WaitForMoreEvents from blocking for good
  heartbeat.start(5);
  // done() is asked before the clock, so a condition that already holds returns at once without
  // handling a single event.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  // Asked once more, so a condition that came true in the last pass counts even when the deadline
  // has gone by. done() therefore runs repeatedly and must give the same answer when asked twice.
  return done();
}

// Runs the event loop idle for `span`, so a measurement counts the graph and not this thread.
void pumpFor(std::chrono::milliseconds span) {
  // Unlike pumpUntil, this has no 5 ms heartbeat and no condition to evaluate: the thread sleeps
  // until an event arrives, and readers still receive theirs.
  QEventLoop loop;
  QTimer::singleShot(span, &loop, &QEventLoop::quit);
  loop.exec();
}

using test::Child;

// Every call uses the same file name in `dir`. Tests that call it twice pass the same tone both
// times.
QString writeTone(const QTemporaryDir& dir, double frequency, double amplitude, double seconds) {
  return test::writeToneWav(dir, QStringLiteral("tone.wav"), frequency, amplitude, seconds);
}

// The caller owns the process. In `player = play(...)` the new child is created before the old one
// is destroyed, so the two can overlap briefly.
std::unique_ptr<Child> play(const QString& wav) {
  return std::make_unique<Child>(std::vector<std::string>{"pw-play", wav.toStdString()});
}

// CPU time of all threads of this process together, so audio threads in here count, while pw-play
// and the PipeWire server, being other processes, do not.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Reads a source's events on this thread.
struct Reader {
  // Only ever appended to, so a size() taken now stays valid as a mark for "everything after this
  // point".
  std::vector<AudioEvent> events;
  bool ended = false;
  TaskHandle task;

  // Returns while the coroutine is still waiting for events, so the stream moves to shared storage
  // that the coroutine's closure holds. The closure also keeps `this`: a Reader must stay where it
  // is while its task runs.
  void read(AudioEventStream stream) {
    auto shared = std::make_shared<AudioEventStream>(std::move(stream));
    task = TaskHandle::start([this, shared](CancellationToken token) -> QCoro::Task<void> {
      while (auto event = co_await shared->next(token)) events.push_back(*event);
      ended = true;
    });
  }
  // After cancelling, a few non-blocking passes give the coroutine the chance to wind down while
  // `events` and `ended` still exist; members are destroyed only after this body.
  ~Reader() {
    task.cancel();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }

  // `from` is an index into `events`, not a number of chunks, so marks for it come from
  // events.size(). A mark at or past the end gives an empty result.
  std::vector<AudioChunk> chunks(std::size_t from = 0) const {
    std::vector<AudioChunk> out;
    for (std::size_t i = from; i < events.size(); ++i) {
      if (auto* chunk = std::get_if<AudioEvent::Chunk>(&events[i].value)) {
        out.push_back(chunk->chunk);
      }
    }
    return out;
  }
  // Chunks since event `from` whose level lies within [low, high].
  std::size_t chunksWithin(double low, double high, std::size_t from = 0) const {
    // Both bounds are inclusive, and the matching chunks need not follow one another. The && binds
    // tighter than the ?:, so each chunk adds 1 or 0.
    std::size_t n = 0;
    for (const auto& chunk : chunks(from)) n += chunk.rms >= low && chunk.rms <= high ? 1 : 0;
    return n;
  }
  // Holds Failed events only. A SourceLost event does not show up here, which is why tests that
  // rule it out look for it separately.
  std::vector<AudioError> failures() const {
    std::vector<AudioError> out;
    for (const auto& event : events) {
      if (auto* failed = std::get_if<AudioEvent::Failed>(&event.value))
        out.push_back(failed->error);
    }
    return out;
  }
};

// Turns the asynchronous start into a blocking call. The outer optional stays empty until the
// coroutine has an answer; the inner expected is the source's own success or error.
std::expected<AudioEventStream, AudioError> startSource(AudioSource& source) {
  std::optional<std::expected<AudioEventStream, AudioError>> result;
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    auto started = co_await source.start();
    result.emplace(std::move(started));
  });
  EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
  // A start that timed out has already failed the expectation above; it is reported as an ordinary
  // error so that callers have one failure path.
  if (!result) return std::unexpected(AudioError::unavailable());
  return std::move(*result);
}

// Waits for stop() itself, not for the reader: the end of the stream arrives through the reader's
// own coroutine, so callers that need it wait for `ended` as well.
void stopSource(AudioSource& source) {
  bool done = false;
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    co_await source.stop();
    done = true;
  });
  EXPECT_TRUE(pumpUntil([&] { return done; }));
}

// Blocks this thread until the script returns, so no events are handled meanwhile. The shell takes
// the script's path from the environment; 0 means success.
int restartServer() { return std::system("sh \"$QUOR_PIPEWIRE_SCRIPT\" --restart"); }

// Each test gets its own fixture, hence its own temporary directory and platform connection. A
// failed ASSERT in SetUp keeps the test body from running.
class GraphPipeWireTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir_.isValid());
    auto opened = openPipeWireAudioPlatform();
    ASSERT_TRUE(opened.has_value()) << toString(opened.error()).toStdString();
    platform_ = std::shared_ptr<AudioPlatform>(std::move(*opened));
  }

  // A capture graph on this platform with a reader of its run; stopped and let wind down at the
  // end.
  struct GraphRun {
    std::shared_ptr<MacCaptureGraph> graph;
    std::unique_ptr<Reader> reader = std::make_unique<Reader>();
    bool started = false;
    // The order matters: stop the graph, wait until the reader has seen the end of the stream,
    // drop the reader, then the graph, and finally handle events still queued from both. A run
    // that never started skips the stop, as there would be no end to wait for.
    ~GraphRun() {
      if (started) {
        stopSource(*graph);
        EXPECT_TRUE(pumpUntil([&] { return reader->ended; }));
      }
      reader.reset();
      graph.reset();
      for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    }
  };

  // The graph is stored in `run` before it starts, so a failed start still leaves it to GraphRun
  // to release, with `started` false. The claim callback accepts every claim.
  std::expected<void, AudioError> startGraph(GraphRun& run) {
    run.graph = MacCaptureGraph::create(MacCaptureMode{}, true, VirtualMicProbe{platform_, {}},
                                        [](VirtualMicClaim) { return true; });
    auto stream = startSource(*run.graph);
    if (!stream) return std::unexpected(stream.error());
    run.reader->read(std::move(*stream));
    run.started = true;
    return {};
  }

  QTemporaryDir dir_;
  // Outlives the sources and graphs in a test body, since those locals are destroyed before the
  // fixture's members.
  std::shared_ptr<AudioPlatform> platform_;
};

// A tone of amplitude 0.5 on both channels of another process: RMS 0.354 in the mono mix.
constexpr double kToneLow = 0.30;
// The band excludes silence at 0 and also a mix that added the channels instead of averaging them:
// that would be 1.0 / sqrt(2), about 0.71.
constexpr double kToneHigh = 0.40;

TEST_F(GraphPipeWireTest, TapSourceDeliversAnotherProcessToneInChunksAndComesBackAfterARestart) {
  SystemAudioTapSource source(platform_);
  Reader reader;
  // Cleared before the source starts, so the lock count read below covers its start as well as the
  // tone.
  realtime::resetCounters();
  auto stream = startSource(source);
  ASSERT_TRUE(stream.has_value()) << toString(stream.error()).toStdString();
  reader.read(std::move(*stream));

  auto player = play(writeTone(dir_, 1000, 0.5, 60));
  // Ten chunks of 100 ms are one second of tone at the expected level.
  ASSERT_TRUE(pumpUntil([&] { return reader.chunksWithin(kToneLow, kToneHigh) >= 10; }))
      << "chunks " << reader.chunks().size();
  for (const auto& chunk : reader.chunks()) {
    EXPECT_EQ(chunk.pcm.size(), 3200);
    EXPECT_EQ(chunk.durationMs, 100);
  }
  EXPECT_TRUE(reader.failures().empty());
#ifdef QUOR_REALTIME_HOOKS
  // The audio thread allocates each chunk's bytes but never waits on a lock.
  EXPECT_EQ(realtime::locks(), 0);
#endif

  // Source and reader are left alone across the restart: nothing calls start() again, so the
  // chunks expected below must come through the same stream.
  ASSERT_EQ(restartServer(), 0);
  // pw-play lost its server too: a new one plays on the new server.
  player = play(writeTone(dir_, 1000, 0.5, 60));
  const std::size_t from = reader.events.size();
  EXPECT_TRUE(pumpUntil([&] { return reader.chunksWithin(kToneLow, kToneHigh, from) >= 10; }))
      << "chunks after the restart " << reader.chunks(from).size();

  player.reset();
  stopSource(source);
  EXPECT_TRUE(pumpUntil([&] { return reader.ended; }));
}

TEST_F(GraphPipeWireTest, TapSourceFollowsTheDefaultOutputToAnotherSink) {
  ASSERT_EQ(std::system("pw-cli create-node adapter '{ factory.name = support.null-audio-sink "
                        "node.name = quor-test-other media.class = Audio/Sink "
                        "object.linger = true audio.position = [ FL FR ] }' >/dev/null"),
            0);
  // The new node reaches the platform only through events, so it is looked up again on every pass
  // until it appears.
  std::optional<AudioDeviceId> other;
  ASSERT_TRUE(pumpUntil([&] {
    other = platform_->deviceByUID(QStringLiteral("quor-test-other"));
    return other.has_value();
  }));
  // Remembered before the default changes, so the end of the test can put it back.
  const auto speakers = platform_->defaultOutputDevice();
  ASSERT_TRUE(speakers);

  SystemAudioTapSource source(platform_);
  Reader reader;
  auto stream = startSource(source);
  ASSERT_TRUE(stream.has_value()) << toString(stream.error()).toStdString();
  reader.read(std::move(*stream));
  // Waiting until the platform itself reports the new default makes sure that the tone starts
  // after the switch and not on the old sink.
  ASSERT_TRUE(quor::test::setDefaultSink(*other, [&] {
    return pumpUntil([&] { return platform_->defaultOutputDevice() == other; });
  }));
  auto player = play(writeTone(dir_, 1000, 0.5, 60));
  const std::size_t from = reader.events.size();
  EXPECT_TRUE(pumpUntil([&] { return reader.chunksWithin(kToneLow, kToneHigh, from) >= 10; }));
  EXPECT_TRUE(reader.failures().empty());
  for (const auto& event : reader.events) {
    EXPECT_FALSE(std::holds_alternative<AudioEvent::SourceLost>(event.value));
  }

  player.reset();
  stopSource(source);
  // object.linger keeps the node alive after pw-cli has exited, so it has to be destroyed by hand.
  // The old default is restored first.
  std::system(("wpctl set-default " + std::to_string(*speakers)).c_str());
  std::system(("pw-cli destroy " + std::to_string(*other) + " >/dev/null").c_str());
}

TEST_F(GraphPipeWireTest, CaptureGraphWithTapAndMicrophoneYieldsChunksAndRecoversFromARestart) {
  ASSERT_TRUE(platform_->defaultInputDevice().has_value());
  GraphRun run;
  const auto started = startGraph(run);
  ASSERT_TRUE(started.has_value()) << toString(started.error()).toStdString();
  Reader& reader = *run.reader;

  // The microphone is a null source: silence, so the mix carries the tapped tone.
  ASSERT_TRUE(pumpUntil([&] { return reader.chunks().size() >= 10; }));
  auto player = play(writeTone(dir_, 1000, 0.5, 60));
  // The band is wide because this checks that the tone is in the mix, not its exact level; 0.05
  // still excludes silence.
  ASSERT_TRUE(pumpUntil([&] { return reader.chunksWithin(0.05, 1.0) >= 10; }))
      << "chunks " << reader.chunks().size();
  for (const auto& chunk : reader.chunks()) {
    EXPECT_EQ(chunk.pcm.size(), 3200);
    EXPECT_EQ(chunk.durationMs, 100);
  }

  ASSERT_EQ(restartServer(), 0);
  player = play(writeTone(dir_, 1000, 0.5, 60));
  const std::size_t from = reader.events.size();
  EXPECT_TRUE(pumpUntil([&] { return reader.chunksWithin(0.05, 1.0, from) >= 10; }, 30s))
      << "chunks after the restart " << reader.chunks(from).size();
  // The run must have survived the restart, not ended and been replaced.
  EXPECT_FALSE(reader.ended);
}

// Here a tap gets no callbacks while nothing plays, and a silent player is no withheld permission:
// neither may end or fail the run.
TEST_F(GraphPipeWireTest, CaptureGraphRunsOnThroughQuietAndThroughAPlayerOfSilence) {
  GraphRun run;
  const auto started = startGraph(run);
  ASSERT_TRUE(started.has_value()) << toString(started.error()).toStdString();
  Reader& reader = *run.reader;
  const auto lost = [&] {
    return std::count_if(reader.events.begin(), reader.events.end(), [](const AudioEvent& e) {
      return std::holds_alternative<AudioEvent::SourceLost>(e.value);
    });
  };
  // Fifty chunks of 100 ms: five seconds in which nothing plays.
  ASSERT_TRUE(pumpUntil([&] { return reader.chunks().size() >= 50; }, 30s));
  EXPECT_EQ(lost(), 0);

  auto player = play(writeTone(dir_, 1000, 0.0, 14));
  // A count of chunks this time, compared with another count below, and not an event index for
  // chunks().
  const auto from = reader.chunks().size();
  // 115 more chunks are 11.5 seconds, which fits within the 14 seconds of silence being played.
  ASSERT_TRUE(pumpUntil([&] { return reader.chunks().size() >= from + 115; }, 40s));
  EXPECT_EQ(lost(), 0);
  EXPECT_TRUE(reader.failures().empty());
  EXPECT_FALSE(reader.ended);
}

// A measuring run, not a check: --gtest_also_run_disabled_tests --gtest_filter='*Cpu*'.
// QUOR_CPU_SECONDS sets the span (30 by default).
TEST_F(GraphPipeWireTest, DISABLED_CpuOfTheRunningGraph) {
  const int seconds =
      std::getenv("QUOR_CPU_SECONDS") ? std::atoi(std::getenv("QUOR_CPU_SECONDS")) : 30;
  // Returns the CPU use in percent of one core and the chunks delivered in the measured span.
  // `begin`, when given, runs once the reader is attached, so a simulated clock does not run ahead
  // of it.
  auto measure = [&](std::shared_ptr<AudioPlatform> platform, LiveCaptureOptions options,
                     const std::function<void()>& begin) {
    auto graph = MacCaptureGraph::create(
        MacCaptureMode{}, true, VirtualMicProbe{platform, {}}, [](VirtualMicClaim) { return true; },
        options);
    double used = 0;
    std::size_t chunks = 0;
    {
      // The inner scope destroys the reader before the graph is released below.
      Reader reader;
      auto stream = startSource(*graph);
      EXPECT_TRUE(stream.has_value());
      if (!stream) return std::pair{0.0, std::size_t(0)};
      reader.read(std::move(*stream));
      if (begin) begin();
      pumpFor(2s);  // settled
      const std::size_t before = reader.chunks().size();
      const double start = processCpuSeconds();
      const auto wallStart = std::chrono::steady_clock::now();
      pumpFor(std::chrono::seconds(seconds));
      const double wall =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
      // Divided by the time that really passed, as the loop may overrun: 0.6 CPU seconds over 30
      // seconds give 2%. Several busy threads can exceed 100%.
      used = (processCpuSeconds() - start) / wall * 100;
      chunks = reader.chunks().size() - before;
      stopSource(*graph);
    }
    graph.reset();
    // Handles what the graph left queued, so it is not charged to the next measurement.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    return std::pair{used, chunks};
  };

  // The extra 30 seconds cover starting and the two seconds of settling, so the tone does not run
  // out during the measurement.
  auto player = play(writeTone(dir_, 1000, 0.5, seconds + 30));
  const auto [pipewireCpu, pipewireChunks] = measure(platform_, {}, {});
  player.reset();

  auto sim = std::make_shared<SimulatedAudioPlatform>();
  sim->addDevice({"speakers", 0x626c746e, 0, 2, 48000});
  sim->addDevice({"mic", 0x75736220, 1, 0, 48000});
  sim->setSystemSound(ScriptedSignal::tone(1000, 0.5f));
  LiveCaptureOptions simulated;
  // The options only point at the simulation's clock, so `sim` must outlive the graph; measure()
  // releases the graph before it returns.
  simulated.clock = &sim->clock();
  const auto [simulatedCpu, simulatedChunks] =
      measure(sim, simulated, [&] { sim->startFreeRunning(); });
  sim->stopFreeRunning();

  std::printf(
      "graph CPU over %d s (one core = 100%%): PipeWire %.2f%% (%zu chunks), "
      "simulated %.2f%% (%zu chunks)\n",
      seconds, pipewireCpu, pipewireChunks, simulatedCpu, simulatedChunks);
  // At ten chunks a second, 30 seconds give about 300; more than 270 are required, which leaves a
  // tenth for timing.
  EXPECT_GT(pipewireChunks, std::size_t(seconds * 9));
  EXPECT_GT(simulatedChunks, std::size_t(seconds * 9));
}

}  // namespace
}  // namespace quor
