// The system-audio source on the simulated platform: chunking and levels for the tap formats,
// failed starts that leave nothing open, start and stop racing, the rebuild on an output change
// and the denied-permission report.

#include "QuorAudio/tap/system_audio_tap_source.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;

using testing::pumpUntil;

// One pass may post events that only a later pass delivers, hence several passes. It waits for no
// condition; where a result must have arrived, the tests use pumpUntil instead.
void pump() {
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

SimulatedDeviceConfig speakers(QString uid) { return {std::move(uid), 0x626c746e, 0, 2, 48000}; }

struct TapRig {
  // Members are initialised in this order: the device and the source both need the platform, so it
  // must stay first.
  std::shared_ptr<SimulatedAudioPlatform> sim = std::make_shared<SimulatedAudioPlatform>();
  // The member being declared hides the function of the same name, so the call needs the
  // namespace.
  AudioDeviceId speakers = sim->addDevice(quor::speakers("speakers"));
  std::unique_ptr<SystemAudioTapSource> source =
      std::make_unique<SystemAudioTapSource>(sim, sim->clock());

  std::vector<AudioEvent> events;
  bool ended = false;
  TaskHandle reader;

  // The reader task writes to events and ended through this, so it is cancelled first. The pump
  // then lets tasks finish while those members still exist.
  ~TapRig() {
    reader.cancel();
    source.reset();
    pump();
  }

  // Starts without reading: the caller may act while the start is under way.
  std::shared_ptr<std::optional<std::expected<AudioEventStream, AudioError>>> startAsync() {
    // The outer optional stays empty until the start has finished; the inner value is then the
    // stream or the error. The task shares ownership, so the slot outlives this call.
    auto result = std::make_shared<std::optional<std::expected<AudioEventStream, AudioError>>>();
    auto* tap = source.get();
    background.push_back(TaskHandle::start([tap, result](CancellationToken) -> QCoro::Task<void> {
      auto started = co_await tap->start();
      result->emplace(std::move(started));
    }));
    return result;
  }

  // Runs the event loop until the start has finished, then begins reading. A start that never
  // finishes fails the expectation and comes back as unavailable, so callers need not check for an
  // empty result.
  std::expected<void, AudioError> start() {
    auto result = startAsync();
    EXPECT_TRUE(pumpUntil([&] { return result->has_value(); }));
    if (!result->has_value()) return std::unexpected(AudioError::unavailable());
    if (!**result) return std::unexpected((*result)->error());
    read(std::move(***result));
    return {};
  }

  // Forgets what an earlier stream delivered and resets ended, so a test that still needs the
  // earlier stream's end must check it before calling this.
  void read(AudioEventStream stream) {
    events.clear();
    ended = false;
    auto shared = std::make_shared<AudioEventStream>(std::move(stream));
    reader = TaskHandle::start([this, shared](CancellationToken token) -> QCoro::Task<void> {
      while (auto event = co_await shared->next(token)) events.push_back(*event);
      // Reached only when next gives no further event, which is how the tests see that a stream
      // has finished.
      ended = true;
    });
  }

  // Returns once the source's own stop has completed, so checks on open streams can follow
  // directly. The reader may see the end of its stream later, which is why tests wait for ended
  // separately.
  void stop() {
    bool done = false;
    auto* tap = source.get();
    background.push_back(TaskHandle::start([tap, &done](CancellationToken) -> QCoro::Task<void> {
      co_await tap->stop();
      done = true;
    }));
    EXPECT_TRUE(pumpUntil([&] { return done; }));
  }

  // A tenth of a second at a time, reading as it goes (the stream keeps only the newest 50),
  // so every once-a-second check has run when this returns.
  void run(int seconds) {
    for (int i = 0; i < seconds * 10; ++i) {
      // The order matters: advancing the clock produces audio, draining lets the source work
      // through it, and pumping lets the reader take the events before the next step adds more.
      sim->advance(100ms);
      source->drainQueues();
      pump();
    }
  }

  std::vector<AudioChunk> chunks() const {
    std::vector<AudioChunk> out;
    for (const auto& event : events) {
      if (auto* chunk = std::get_if<AudioEvent::Chunk>(&event.value)) out.push_back(chunk->chunk);
    }
    return out;
  }
  std::vector<AudioError> failures() const {
    std::vector<AudioError> out;
    for (const auto& event : events) {
      if (auto* failed = std::get_if<AudioEvent::Failed>(&event.value))
        out.push_back(failed->error);
    }
    return out;
  }
  int count(const QString& caseName) const {
    return int(std::count_if(events.begin(), events.end(),
                             [&](const AudioEvent& e) { return e.caseName() == caseName; }));
  }

  // Holds the handles of start and stop tasks until the rig goes away; finished ones are not
  // removed.
  std::vector<TaskHandle> background;
};

const AudioError kCancelled = AudioError::captureFailed("the capture start was cancelled");

TEST(SystemAudioTapSource, IsASystemAudioSourceThatAllowsCaptureWithoutAPrompt) {
  TapRig rig;
  EXPECT_EQ(rig.source->kind(), AudioSourceKind::systemAudio);
  std::optional<SystemAudioPermission> permission;
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    permission = co_await SystemAudioTapSource::triggerPermissionPrompt();
  });
  ASSERT_TRUE(pumpUntil([&] { return permission.has_value(); }));
  EXPECT_EQ(*permission, SystemAudioPermission::allowed);
  // Asking for the permission must not open a tap as a side effect.
  EXPECT_FALSE(rig.sim->tapOpen());
}

TEST(SystemAudioTapSource, CutsTheTapIntoChunksOfATenthOfASecondAtTheToneLevel) {
  struct Case {
    const char* name;
    PcmFormat format;
    std::int64_t block;
  };
  // The first two formats deliver blocks of 10 ms. At 96 kHz a block of 4096 frames lasts about
  // 42.7 ms, so a chunk of 9600 frames takes about 2.3 blocks and its edge falls inside one.
  const Case cases[] = {
      {"48 kHz mono", {48000, 1, PcmSampleType::float32, true}, 480},
      {"44.1 kHz stereo", {44100, 2, PcmSampleType::float32, true}, 441},
      {"96 kHz mono, large blocks", {96000, 1, PcmSampleType::float32, true}, 4096},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TapRig rig;
    rig.sim->setTapFormat(c.format, c.block);
    rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
    ASSERT_TRUE(rig.start());
    rig.run(3);
    // Three seconds hold at most 30 chunks of 100 ms; the lower bound of 25 leaves room for audio
    // still on its way.
    ASSERT_TRUE(pumpUntil([&] { return rig.chunks().size() >= 25; }));
    const auto chunks = rig.chunks();
    EXPECT_LE(chunks.size(), 30u);
    for (std::size_t i = 0; i < chunks.size(); ++i) {
      // The size is the same for each tap format, so neither the tap's rate nor its channel count
      // shows in the output.
      EXPECT_EQ(chunks[i].pcm.size(), 3200);
      EXPECT_EQ(chunks[i].durationMs, 100);
      // The resampler's start-up is in the first chunk.
      if (i > 0) {
        // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354.
        EXPECT_NEAR(chunks[i].rms, 0.5 / std::sqrt(2.0), 0.01) << i;
      }
    }
    EXPECT_TRUE(rig.failures().empty());
  }
}

TEST(SystemAudioTapSource, FailedStartsLeaveNothingOpen) {
  struct Case {
    const char* name;
    std::optional<PcmFormat> format;
    std::optional<std::pair<SimulatedStep, AudioError>> failure;
    AudioError expected;
  };
  // The first three cases fail on the format, the last two on a step of the platform. The rate of
  // 0.5 expects a different message from the two formats before it: it fails at the buffer, not at
  // the copy check.
  const Case cases[] = {
      {"integer samples of 32 bits",
       PcmFormat{48000, 1, PcmSampleType::int32, true},
       {},
       AudioError::configuration("the tap delivers a format this source cannot copy")},
      {"no channels",
       PcmFormat{48000, 0, PcmSampleType::float32, true},
       {},
       AudioError::configuration("the tap delivers a format this source cannot copy")},
      {"a rate below one",
       PcmFormat{0.5, 1, PcmSampleType::float32, true},
       {},
       AudioError::configuration("the tap's buffer could not be allocated")},
      {"refused tap",
       {},
       std::pair{SimulatedStep::openTap, AudioError::permissionDenied()},
       AudioError::permissionDenied()},
      {"tap that does not start",
       {},
       std::pair{SimulatedStep::startTap, AudioError::captureFailed("no start")},
       AudioError::captureFailed("no start")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TapRig rig;
    if (c.format) rig.sim->setTapFormat(*c.format);
    if (c.failure) rig.sim->failNext(c.failure->first, c.failure->second);
    EXPECT_EQ(rig.start(), std::unexpected(c.expected));
    // Matters above all for the tap that does not start: it was opened before the failure and has
    // to be closed again.
    EXPECT_EQ(rig.sim->openStreams(), 0);
    EXPECT_FALSE(rig.sim->tapOpen());
  }
}

TEST(SystemAudioTapSource, StopFinishesTheStreamAndClosesTheTapOnce) {
  TapRig rig;
  rig.stop();  // before any start: nothing happens
  ASSERT_TRUE(rig.start());
  EXPECT_TRUE(rig.sim->tapOpen());
  rig.stop();
  EXPECT_TRUE(pumpUntil([&] { return rig.ended; }));
  EXPECT_FALSE(rig.sim->tapOpen());
  // A second stop must also complete and leave nothing open.
  rig.stop();
  EXPECT_EQ(rig.sim->openStreams(), 0);
}

TEST(SystemAudioTapSource, StartingARunningSourceEndsTheEarlierRunFirst) {
  TapRig rig;
  rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start());
  // This flag belongs to the first stream only until read resets it. That is why the second start
  // uses startAsync, since start would call read at once and lose the first stream's end.
  bool* firstEnded = &rig.ended;
  auto second = rig.startAsync();
  ASSERT_TRUE(pumpUntil([&] { return second->has_value(); }));
  ASSERT_TRUE(second->value());
  EXPECT_TRUE(pumpUntil([&] { return *firstEnded; }));
  // Two runs would leave two streams open; one shows that the first tap was closed.
  EXPECT_EQ(rig.sim->openStreams(), 1);
  rig.read(std::move(***second));
  rig.run(1);
  EXPECT_TRUE(pumpUntil([&] { return rig.chunks().size() >= 8; }));
}

TEST(SystemAudioTapSource, AStopDuringTheStartCancelsItAndTearsItsTapDown) {
  TapRig rig;
  // Holds the start at a point where the tap is already open but start has not returned, so the
  // stop below lands in between.
  rig.sim->hangNext(SimulatedStep::startTap);
  auto result = rig.startAsync();
  ASSERT_TRUE(pumpUntil([&] { return rig.sim->tapOpen(); }));
  // This completes while the start is still held, so stop does not wait for the hanging step. Only
  // after the release does the start return its cancellation.
  rig.stop();
  rig.sim->releaseHangs();
  ASSERT_TRUE(pumpUntil([&] { return result->has_value(); }));
  EXPECT_EQ(result->value(), std::unexpected(kCancelled));
  EXPECT_EQ(rig.sim->openStreams(), 0);
}

TEST(SystemAudioTapSource, FollowsTheDefaultOutputByRebuildingItsTap) {
  TapRig rig;
  const auto headphones = rig.sim->addDevice(speakers("headphones"));
  rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start());
  rig.run(1);
  rig.sim->setDefaultOutput(headphones);
  // The rebuild has to be done before the old device is removed, or the test would not show which
  // device the tap follows.
  rig.source->drainQueues();
  // A tap still on the old device would go quiet with it.
  rig.sim->removeDevice(rig.speakers);
  const auto before = rig.chunks().size();
  rig.run(1);
  // A second brings about ten chunks; eight more than before prove that audio flows from the new
  // tap.
  EXPECT_TRUE(pumpUntil([&] { return rig.chunks().size() >= before + 8; }));
  EXPECT_EQ(rig.sim->openStreams(), 1);
  EXPECT_EQ(rig.count("sourceLost"), 0);
  // The reader still has its original stream, so the rebuild happens without the caller having to
  // start again.
  EXPECT_FALSE(rig.ended);
}

TEST(SystemAudioTapSource, ATapThatCannotBeRebuiltIsLostButTheStreamStaysOpenUntilStop) {
  TapRig rig;
  const auto headphones = rig.sim->addDevice(speakers("headphones"));
  ASSERT_TRUE(rig.start());
  // Set after the first start has succeeded, so the failure hits the rebuild's attempt to open a
  // tap.
  rig.sim->failNext(SimulatedStep::openTap, AudioError::unavailable());
  rig.sim->setDefaultOutput(headphones);
  rig.source->drainQueues();
  ASSERT_TRUE(pumpUntil([&] { return rig.count("sourceLost") == 1; }));
  EXPECT_FALSE(rig.sim->tapOpen());
  // No longer live: a later change is ignored.
  rig.sim->setDefaultOutput(rig.speakers);
  rig.source->drainQueues();
  pump();
  // Had the source followed the change back to the speakers, a tap would be open again here.
  EXPECT_FALSE(rig.sim->tapOpen());
  EXPECT_FALSE(rig.ended);
  rig.stop();
  EXPECT_TRUE(pumpUntil([&] { return rig.ended; }));
}

TEST(SystemAudioTapSource, ReportsADeniedPermissionWhenOnlySilenceArrivesWhileSomethingPlays) {
  struct Case {
    const char* name;
    bool otherPlaying;
    bool toneFirst;
    int reports;
  };
  const Case cases[] = {
      {"silence while another process plays", true, false, 1},
      {"silence while nothing plays", false, false, 0},
      {"silence after sound was heard", true, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TapRig rig;
    rig.sim->setOtherProcessPlaying(c.otherPlaying);
    if (c.toneFirst) rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
    ASSERT_TRUE(rig.start());
    if (c.toneFirst) {
      rig.run(1);
      // One second of tone is enough to show that audio gets through, so the long silence after it
      // must not count as a denial.
      rig.sim->setSystemSound(ScriptedSignal::silence());
    }
    rig.run(25);
    pump();
    // The 25 seconds are over twice the 12 that the next test needs for one report, so a report
    // repeated for the same tap would raise the count above one.
    EXPECT_EQ(rig.count("failed"), c.reports);
    if (c.reports > 0) {
      EXPECT_EQ(rig.failures().front(), AudioError::permissionDenied());
    }
    // Silence is still delivered as chunks: 25 seconds make about 250, and the report does not
    // interrupt them.
    EXPECT_GE(rig.chunks().size(), 240u);
  }
}

TEST(SystemAudioTapSource, ARebuiltTapMayReportTheDeniedPermissionAgain) {
  TapRig rig;
  const auto headphones = rig.sim->addDevice(speakers("headphones"));
  rig.sim->setOtherProcessPlaying(true);
  ASSERT_TRUE(rig.start());
  rig.run(12);
  ASSERT_TRUE(pumpUntil([&] { return rig.count("failed") == 1; }));
  rig.sim->setDefaultOutput(headphones);
  rig.source->drainQueues();
  // Both runs add up to 24 seconds, less than the 25 in which a single tap reports only once, so
  // the second report comes from the rebuild.
  rig.run(12);
  EXPECT_TRUE(pumpUntil([&] { return rig.count("failed") == 2; }));
}

}  // namespace
}  // namespace quor
