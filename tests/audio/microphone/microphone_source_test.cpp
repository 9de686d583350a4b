// The microphone source on the simulated platform, and the pure rules of the capture path.

#include "QuorAudio/microphone/microphone_source.h"
#include "QuorAudio/platform/simulated_audio_platform.h"
#include "core/async/task.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::pumpUntil;

const AudioError kCancelled = AudioError::captureFailed(u"the capture start was cancelled"_qs);

// Outcome of one start, written by the reading coroutine and read by the test through a shared
// pointer. Success sets both done and started, a failure sets done and error, and ended follows
// once the stream has run out.
struct Run {
  std::optional<AudioError> error;
  std::vector<AudioEvent> events;
  bool started = false;
  bool done = false;
  bool ended = false;
};

// Fixture with one simulated 48 kHz microphone that plays a 440 Hz tone at amplitude 0.5. Audio is
// produced by moving the simulated clock with play(), so the tests do not depend on real time.
struct Rig {
  explicit Rig(MicrophoneSource::RequestAccess access = {}) {
    mic = sim->addDevice({u"mic"_qs, 0x626c746e, 1, 0, 48000});
    sim->setInputSignal(mic, ScriptedSignal::tone(440, 0.5f));
    source = std::make_unique<MicrophoneSource>(sim, std::move(access));
  }
  // The order matters: the capture is stopped while the source still exists, then the reader tasks
  // go, and the last drain lets queued events run before the members they may refer to are
  // destroyed.
  ~Rig() {
    stop();
    tasks.clear();
    testing::drainEvents();
  }

  // Returns at once with a Run that is still empty. The coroutine fills it while the test pumps
  // the event loop, so a test waits for done before it reads error or started.
  std::shared_ptr<Run> start() {
    auto run = std::make_shared<Run>();
    tasks.push_back(TaskHandle::start([this, run](CancellationToken token) -> QCoro::Task<void> {
      auto starting = source->start();
      auto outcome = co_await std::move(starting);
      // Set before the outcome is examined, so success and failure both release a waiting test.
      // Nothing suspends between here and the assignment of error or started, so whoever sees done
      // sees those too.
      run->done = true;
      if (!outcome) {
        run->error = outcome.error();
        co_return;
      }
      run->started = true;
      AudioEventStream stream = std::move(*outcome);
      while (auto event = co_await stream.next(token)) run->events.push_back(std::move(*event));
      run->ended = true;
    }));
    return run;
  }
  // Pumps the loop until the stop coroutine has finished. It does not wait for the readers, so a
  // test that needs the end of a stream also waits for ended.
  void stop() {
    auto stopping = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto s = source->stop();
      co_await std::move(s);
    });
    pumpUntil([&] { return stopping.isFinished(); });
  }
  void play(Duration d) {
    sim->advance(d);
    testing::drainEvents();
  }

  // Members are destroyed in reverse order: the tasks first, since their coroutines use the
  // source, then the source, then this reference to the platform.
  std::shared_ptr<SimulatedAudioPlatform> sim = std::make_shared<SimulatedAudioPlatform>();
  AudioDeviceId mic = 0;
  std::unique_ptr<MicrophoneSource> source;
  std::vector<TaskHandle> tasks;
};

// Copies out the chunk events and skips other kinds, so that counts and back() refer to audio
// alone.
std::vector<AudioChunk> chunksOf(const Run& run) {
  std::vector<AudioChunk> out;
  for (const auto& e : run.events) {
    if (const auto* c = std::get_if<AudioEvent::Chunk>(&e.value)) out.push_back(c->chunk);
  }
  return out;
}

TEST(MicrophoneSource, DeliversChunksOf100ms) {
  Rig rig;
  EXPECT_EQ(rig.source->kind(), AudioSourceKind::microphone);
  auto run = rig.start();
  ASSERT_TRUE(pumpUntil([&] { return run->done; }));
  ASSERT_TRUE(run->started);
  rig.play(1s);
  // One second holds ten chunks of 100 ms. Asking for nine leaves room for audio that is still
  // held back on its way through the conversion.
  ASSERT_TRUE(pumpUntil([&] { return chunksOf(*run).size() >= 9; }));
  for (const auto& chunk : chunksOf(*run)) {
    // 100 ms at 16 kHz is 1600 samples, and two bytes each make 3200.
    EXPECT_EQ(chunk.pcm.size(), 3200);
    EXPECT_EQ(chunk.durationMs, 100);
  }
  // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2), about 0.354. The last chunk is measured
  // because the first may contain the start-up of the conversion.
  EXPECT_NEAR(chunksOf(*run).back().rms, 0.5 / std::sqrt(2.0), 0.02);
  // Stopping finishes the stream without a further event.
  const auto before = run->events.size();
  rig.stop();
  ASSERT_TRUE(pumpUntil([&] { return run->ended; }));
  EXPECT_EQ(run->events.size(), before);
}

// Each row breaks one step before the start, then expects that step's own error and no stream left
// open.
TEST(MicrophoneSource, StartFailures) {
  struct Row {
    const char* name;
    std::function<void(Rig&)> arrange;
    AudioError error;
  };
  const Row rows[] = {
      {"refused", [](Rig& r) { r.sim->setMicrophoneAuthorized(false); },
       AudioError::permissionDenied()},
      {"no input", [](Rig& r) { r.sim->removeDevice(r.mic); }, AudioError::unavailable()},
      {"open fails",
       [](Rig& r) {
         // The injected text "x" does not appear in the expected error: the source reports its own
         // message for the step that failed.
         r.sim->failNext(SimulatedStep::openInput, AudioError::captureFailed(u"x"_qs));
       },
       AudioError::captureFailed(u"the microphone tap could not be installed"_qs)},
      {"start fails",
       [](Rig& r) {
         r.sim->failNext(SimulatedStep::startInput, AudioError::captureFailed(u"x"_qs));
       },
       AudioError::captureFailed(u"the audio engine could not start"_qs)},
  };
  for (const Row& row : rows) {
    Rig rig;
    row.arrange(rig);
    auto run = rig.start();
    ASSERT_TRUE(pumpUntil([&] { return run->done; })) << row.name;
    EXPECT_EQ(run->error, row.error) << row.name;
    // This matters most for the "start fails" row, where the input has been opened before the
    // failure and must be closed again.
    EXPECT_EQ(rig.sim->openStreams(), 0) << row.name;
  }
}

// The access callback waits on a stream that the test feeds, which holds the start at the
// permission question for as long as needed.
TEST(MicrophoneSource, AStopDuringThePermissionQuestionCancelsTheStart) {
  auto [answers, answer] = AsyncStream<bool>::make();
  auto pending = std::make_shared<AsyncStream<bool>>(std::move(answers));
  Rig rig([pending]() -> QCoro::Task<bool> {
    auto next = co_await pending->next();
    co_return next.value_or(false);
  });
  auto run = rig.start();
  testing::drainEvents();
  EXPECT_FALSE(run->done);
  rig.stop();
  // Access is granted after the stop. The start must still end as cancelled, so it has to notice
  // the stop after the answer arrives and before it opens the input.
  answer.yield(true);
  ASSERT_TRUE(pumpUntil([&] { return run->done; }));
  EXPECT_EQ(run->error, kCancelled);
  EXPECT_EQ(rig.sim->openStreams(), 0);
}

TEST(MicrophoneSource, ASecondStartEndsTheFirstCapture) {
  Rig rig;
  auto first = rig.start();
  ASSERT_TRUE(pumpUntil([&] { return first->done; }));
  auto second = rig.start();
  // The first stream ends without any call to stop(): the second start alone finishes it. The
  // single open stream below shows that the old input was closed, not kept beside the new one.
  ASSERT_TRUE(pumpUntil([&] { return second->done && first->ended; }));
  EXPECT_TRUE(second->started);
  EXPECT_EQ(rig.sim->openStreams(), 1);
  rig.play(300ms);
  ASSERT_TRUE(pumpUntil([&] { return !chunksOf(*second).empty(); }));
  // A stop with nothing recording changes nothing.
  rig.stop();
  rig.stop();
  EXPECT_EQ(rig.sim->openStreams(), 0);
}

TEST(EchoPathPolicy, Table) {
  using EchoPathPolicy::path;
  using EchoPathPolicy::wantsVoiceProcessing;
  EXPECT_TRUE(wantsVoiceProcessing({u"Speaker"_qs}));
  EXPECT_TRUE(wantsVoiceProcessing({u"Receiver"_qs, u"Speaker"_qs}));
  // A single port other than the speaker or receiver is enough to turn voice processing down, and
  // so is an empty list.
  EXPECT_FALSE(wantsVoiceProcessing({u"Speaker"_qs, u"Headphones"_qs}));
  EXPECT_FALSE(wantsVoiceProcessing({}));
  EXPECT_EQ(path({}, true), EchoPath::open);
  EXPECT_EQ(path({}, false), EchoPath::open);
  EXPECT_EQ(path({u"Receiver"_qs}, false), EchoPath::open);
  EXPECT_EQ(path({u"Receiver"_qs}, true), EchoPath::cancelled);
  EXPECT_EQ(path({u"BluetoothA2DPOutput"_qs}, true), EchoPath::external);
  // Port names are compared with case: "speaker" is not the built-in "Speaker" and counts as
  // external.
  EXPECT_EQ(path({u"speaker"_qs}, true), EchoPath::external);
  for (std::uint64_t reason : {1, 2}) EXPECT_TRUE(EchoPathPolicy::reconfigures(reason));
  // The reasons are plain codes, not flags: 3 would contain both 1 and 2 as bits, yet it does not
  // reconfigure.
  for (std::uint64_t reason : {0, 3, 4, 8}) EXPECT_FALSE(EchoPathPolicy::reconfigures(reason));
}

TEST(MicInterruptionPolicy, Table) {
  using MicInterruptionPolicy::Action;
  using MicInterruptionPolicy::action;
  EXPECT_EQ(action(std::nullopt, 1), Action::ignore);
  EXPECT_EQ(action(1, std::nullopt), Action::interrupted);
  EXPECT_EQ(action(1, 1), Action::interrupted);
  EXPECT_EQ(action(0, std::nullopt), Action::ignore);
  EXPECT_EQ(action(0, 0), Action::ignore);
  EXPECT_EQ(action(0, 1), Action::resume);
  // The second argument is read as bits: 3 resumes because its lowest bit is set, while 2 lacks
  // that bit and is ignored.
  EXPECT_EQ(action(0, 3), Action::resume);
  EXPECT_EQ(action(0, 2), Action::ignore);
  EXPECT_EQ(action(2, 1), Action::ignore);
}

// The same code can mean different things in a running capture and in a failed start: -3801
// becomes a captureFailed event in event(), but permissionDenied in startError(). Likewise -3824
// is a stop by the user in one and a configuration error in the other.
TEST(CaptureErrorMapping, Table) {
  using namespace CaptureErrorMapping;
  const AudioEvent lost{AudioEvent::SourceLost{}};
  const AudioEvent user{AudioEvent::StoppedByUser{}};
  EXPECT_EQ(event(-3801), AudioEvent{AudioEvent::Failed{AudioError::captureFailed(u"-3801"_qs)}});
  EXPECT_EQ(event(-3803), AudioEvent{AudioEvent::Failed{AudioError::configuration(u"-3803"_qs)}});
  for (int code : {-3804, -3805, -3821}) EXPECT_EQ(event(code), lost) << code;
  EXPECT_EQ(event(-3817), user);
  EXPECT_EQ(event(-3824), user);
  EXPECT_EQ(event(-1), AudioEvent{AudioEvent::Failed{AudioError::captureFailed(u"-1"_qs)}});
  EXPECT_EQ(startError(-3801), AudioError::permissionDenied());
  EXPECT_EQ(startError(-3803), AudioError::configuration(u"-3803"_qs));
  EXPECT_EQ(startError(-3824), AudioError::configuration(u"-3824"_qs));
  for (int code : {-3804, -3805, -3821, -3817, 7}) {
    EXPECT_EQ(startError(code), AudioError::captureFailed(QString::number(code))) << code;
  }
  EXPECT_EQ(logReason(event(-3817)), u"user");
  EXPECT_EQ(logReason(event(-3805)), u"lost");
  EXPECT_EQ(logReason(event(-42)), u"error");
}

}  // namespace
}  // namespace quor
