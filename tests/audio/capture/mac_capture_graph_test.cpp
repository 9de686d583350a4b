#include "QuorAudio/capture/mac_capture_graph.h"

#include "tests/audio/capture/capture_rig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QList>
#include <QTimer>

#include <functional>
#include <mutex>
#include <ranges>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;

using test::pumpUntil;

// Lines come from the control, listener and first-buffer threads.
std::mutex logMutex;
QList<QString> logLines;
void captureLog(QtMsgType, const QMessageLogContext&, const QString& message) {
  std::lock_guard lock(logMutex);
  logLines.append(message);
}

// A graph on live seams over the simulated platform; its timers run on the platform's clock.
struct GraphRig {
  test::CaptureRig room;
  std::shared_ptr<MacCaptureGraph> graph;
  std::vector<AudioEvent> events;
  bool streamEnded = false;
  TaskHandle reader;
  std::vector<OutputKind> kinds;
  std::vector<bool> available;
  TaskHandle kindReader;
  TaskHandle availableReader;
  QtMessageHandler previousHandler = nullptr;

  explicit GraphRig(MacCaptureMode mode = {}, bool microphone = false,
                    double engineTimeoutSeconds = 0.5) {
    {
      std::lock_guard lock(logMutex);
      logLines.clear();
    }
    previousHandler = qInstallMessageHandler(captureLog);
    graph = MacCaptureGraph::create(mode, microphone, VirtualMicProbe{room.sim, {}}, room.claimer(),
                                    LiveCaptureOptions{engineTimeoutSeconds, &room.sim->clock()});
    kindReader = TaskHandle::start([this](CancellationToken token) -> QCoro::Task<void> {
      while (auto kind = co_await graph->outputKind().next(token)) kinds.push_back(*kind);
    });
    availableReader = TaskHandle::start([this](CancellationToken token) -> QCoro::Task<void> {
      while (auto v = co_await graph->virtualMicAvailable().next(token)) available.push_back(*v);
    });
  }
  ~GraphRig() {
    reader.cancel();
    kindReader.cancel();
    availableReader.cancel();
    graph.reset();
    // The cancelled readers resume through the event loop and still touch this rig.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    qInstallMessageHandler(previousHandler);
  }

  std::expected<void, AudioError> start() {
    std::optional<std::expected<AudioEventStream, AudioError>> result;
    auto task = TaskHandle::start(
        [&](CancellationToken) -> QCoro::Task<void> { result = co_await graph->start(); });
    EXPECT_TRUE(pumpUntil([&] { return result.has_value(); }));
    if (!result || !*result) return std::unexpected(result ? result->error() : AudioError{});
    auto stream = std::make_shared<AudioEventStream>(std::move(**result));
    events.clear();
    streamEnded = false;
    reader = TaskHandle::start([this, stream](CancellationToken token) -> QCoro::Task<void> {
      while (auto event = co_await stream->next(token)) events.push_back(*event);
      streamEnded = true;
    });
    return {};
  }
  void stop() {
    bool done = false;
    auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
      co_await graph->stop();
      done = true;
    });
    EXPECT_TRUE(pumpUntil([&] { return done; }));
  }
  // Audio and control time move together, the control queue settling after each step.
  void run(Duration duration) {
    for (Duration t{}; t < duration; t += 10ms) {
      room.sim->advance(10ms);
      graph->drainControlQueue();
      QCoreApplication::processEvents();
    }
    graph->drainControlQueue();
    QCoreApplication::processEvents();
  }
  void settle() {
    for (int i = 0; i < 20; ++i) {
      graph->drainControlQueue();
      QCoreApplication::processEvents();
    }
  }
  // Output changes and chunks pass through the listener queue, whose thread a loaded machine may
  // not run for a while: wait for what it delivers instead of assuming it kept up.
  bool awaitKinds(std::size_t n) {
    return pumpUntil([&] { return kinds.size() >= n; });
  }
  bool awaitChunks(int n) {
    return pumpUntil([&] { return count("chunk") >= n; });
  }
  // run() a tenth of a second at a time, waiting after each for the chunks made so far (the
  // newest may still sit in the resampler). Simulated time runs far ahead of the listener
  // queue's thread, which a loaded machine may starve: without the wait the run's bounded
  // buffers can drop chunks it has not forwarded yet. Only for a tap that keeps calling.
  bool runWithChunks(Duration duration) {
    const int from = count("chunk");
    int steps = 0;
    for (Duration t{}; t < duration; t += 100ms) {
      run(100ms);
      ++steps;
      if (!awaitChunks(from + steps - 1)) return false;
    }
    return true;
  }
  // For a change only the listener queue hears: the clock moves on until its outcome shows.
  bool runUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!done() && std::chrono::steady_clock::now() < limit) run(10ms);
    return done();
  }
  int count(const QString& caseName) const {
    return static_cast<int>(std::ranges::count_if(
        events, [&](const AudioEvent& e) { return e.caseName() == caseName; }));
  }
  int logged(const QString& line) const {
    std::lock_guard lock(logMutex);
    return static_cast<int>(logLines.count(line));
  }
  float lastChunkRms() const {
    for (const auto& event : std::ranges::reverse_view(events)) {
      if (const auto* c = std::get_if<AudioEvent::Chunk>(&event.value)) return c->chunk.rms;
    }
    return -1;
  }
};

TEST(MacCaptureGraph, RunDeliversChunksAndTellsItsEchoPathAndOutputKind) {
  GraphRig rig;
  rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start().has_value());
  rig.run(1s);
  rig.settle();
  EXPECT_TRUE(rig.awaitChunks(9));
  rig.settle();
  EXPECT_NEAR(rig.count("chunk"), 10, 1);
  ASSERT_FALSE(rig.events.empty());
  EXPECT_EQ(rig.events.front(), AudioEvent{AudioEvent::EchoPath{EchoPath::external}});
  EXPECT_GT(rig.lastChunkRms(), 0.3f);
  EXPECT_EQ(rig.kinds, std::vector<OutputKind>{OutputKind::local});
  EXPECT_EQ(rig.logged("echo_path local"), 1);
  EXPECT_TRUE(rig.available.empty());

  rig.stop();
  EXPECT_TRUE(pumpUntil([&] { return rig.streamEnded; }));
  EXPECT_EQ(rig.room.sim->openStreams(), 0);
  EXPECT_EQ(rig.graph->state(), MacCaptureGraph::State::stopped);
  EXPECT_TRUE(rig.graph->tapHeardAudio());
}

TEST(MacCaptureGraph, OutputChangesWithinTheWindowRebuildOnceAndTheStreamGoesOn) {
  GraphRig rig;
  auto headphones = test::speakersConfig();
  headphones.uid = "headphones";
  headphones.transportType = std::nullopt;  // unknown transport counts as remote
  const auto other = rig.room.sim->addDevice(headphones);
  rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start().has_value());
  rig.run(200ms);
  ASSERT_TRUE(rig.awaitKinds(1));
  // Each change is heard before the clock moves on, so the window is measured on the
  // platform's clock alone.
  rig.room.sim->setDefaultOutput(other);
  ASSERT_TRUE(rig.awaitKinds(2));
  rig.run(50ms);
  rig.room.sim->setDefaultOutput(rig.room.speakers);
  ASSERT_TRUE(rig.awaitKinds(3));
  rig.run(500ms);
  rig.settle();
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=output"), 1);
  EXPECT_EQ(rig.kinds,
            (std::vector<OutputKind>{OutputKind::local, OutputKind::remote, OutputKind::local}));
  EXPECT_FALSE(rig.streamEnded);

  // The device goes away and comes back: each time a new tap on the new default.
  rig.room.sim->removeDevice(rig.room.speakers);
  ASSERT_TRUE(rig.awaitKinds(4));
  rig.run(300ms);
  const auto returned = rig.room.sim->addDevice(test::speakersConfig());
  rig.room.sim->setDefaultOutput(returned);
  ASSERT_TRUE(rig.awaitKinds(5));
  const int before = rig.count("chunk");
  rig.run(1s);
  rig.settle();
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=output"), 3);
  // The last chunks of the run, not ones the listener queue has yet to hand over.
  ASSERT_TRUE(rig.awaitChunks(before + 7));
  EXPECT_GT(rig.lastChunkRms(), 0.3f);
  EXPECT_EQ(rig.count("sourceLost"), 0);
  EXPECT_EQ(rig.room.sim->openStreams(), 1);
}

TEST(MacCaptureGraph, ARestartWhileStartingIsRebuiltAfterwards) {
  GraphRig rig;
  rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  rig.room.sim->hangNext(SimulatedStep::startTap);
  std::optional<std::expected<AudioEventStream, AudioError>> result;
  auto task = TaskHandle::start(
      [&](CancellationToken) -> QCoro::Task<void> { result = co_await rig.graph->start(); });
  pumpUntil([&] { return rig.graph->state() == MacCaptureGraph::State::starting; });
  // The service restarts under the tap being started: that tap will never call back.
  rig.room.sim->restartService();
  // The listener runs on its own queue while the control queue is still building; give it a
  // moment (the control queue cannot be drained before the hang is released).
  std::this_thread::sleep_for(50ms);
  rig.room.sim->releaseHangs();
  ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  auto stream = std::make_shared<AudioEventStream>(std::move(**result));
  rig.reader = TaskHandle::start([&, stream](CancellationToken token) -> QCoro::Task<void> {
    while (auto event = co_await stream->next(token)) rig.events.push_back(*event);
  });
  rig.run(1s);
  rig.settle();
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=restart"), 1);
  ASSERT_TRUE(rig.awaitChunks(6));
  EXPECT_GT(rig.lastChunkRms(), 0.3f);
}

TEST(MacCaptureGraph, AFailedRebuildEndsTheRunWithSourceLostAndANewStartWorks) {
  GraphRig rig;
  rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start().has_value());
  rig.run(200ms);
  const auto error = AudioError::captureFailed("the process tap could not be created (-1)");
  rig.room.sim->failNext(SimulatedStep::openTap, error);
  rig.room.sim->restartService();
  const auto lost = [&] { return rig.count("sourceLost") > 0; };
  ASSERT_TRUE(rig.runUntil(lost));
  rig.run(300ms);
  rig.settle();
  EXPECT_EQ(rig.logged("the capture graph could not be rebuilt: " + toString(error)), 1);
  EXPECT_EQ(rig.count("sourceLost"), 1);
  ASSERT_FALSE(rig.events.empty());
  EXPECT_EQ(rig.events.back(), AudioEvent{AudioEvent::SourceLost{}});
  EXPECT_TRUE(pumpUntil([&] { return rig.streamEnded; }));
  EXPECT_EQ(rig.graph->state(), MacCaptureGraph::State::stopped);
  EXPECT_EQ(rig.room.sim->openStreams(), 0);

  ASSERT_TRUE(rig.start().has_value());
  rig.run(300ms);
  rig.settle();
  EXPECT_TRUE(rig.awaitChunks(2));
}

TEST(MacCaptureGraph, TheMicrophoneSwitchedWhileStartingIsAppliedByARebuild) {
  GraphRig rig;
  rig.room.sim->hangNext(SimulatedStep::startTap);
  std::optional<std::expected<AudioEventStream, AudioError>> result;
  auto task = TaskHandle::start(
      [&](CancellationToken) -> QCoro::Task<void> { result = co_await rig.graph->start(); });
  pumpUntil([&] { return rig.graph->state() == MacCaptureGraph::State::starting; });
  std::optional<std::expected<void, AudioError>> switched;
  auto toggle = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    switched = co_await rig.graph->setMicrophoneEnabled(true);
  });
  ASSERT_TRUE(pumpUntil([&] { return switched.has_value(); }));
  EXPECT_TRUE(switched->has_value());
  rig.room.sim->releaseHangs();
  ASSERT_TRUE(pumpUntil([&] { return result.has_value(); }));
  ASSERT_TRUE(result->has_value());
  rig.run(500ms);
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=mode"), 1);
  EXPECT_GT(rig.room.sim->inputCallbacks(rig.room.microphone), 0);

  rig.room.sim->setMicrophoneAuthorized(false);
  switched.reset();
  toggle = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    switched = co_await rig.graph->setMicrophoneEnabled(true);
  });
  ASSERT_TRUE(pumpUntil([&] { return switched.has_value(); }));
  EXPECT_EQ(*switched, std::unexpected(AudioError::permissionDenied()));
}

TEST(MacCaptureGraph, ATapThatStopsCallingWhileOthersPlayIsReportedLostOnce) {
  // With nothing playing, a tap may rightly go without callbacks: that is a quiet room.
  for (const bool othersPlaying : {true, false}) {
    GraphRig rig;
    rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
    rig.room.sim->setOtherProcessPlaying(othersPlaying);
    ASSERT_TRUE(rig.start().has_value());
    ASSERT_TRUE(rig.runWithChunks(2s));
    rig.room.sim->setTapStalled(true);
    ASSERT_TRUE(rig.runWithChunks(6s)) << othersPlaying;
    rig.settle();
    EXPECT_TRUE(rig.awaitChunks(78)) << othersPlaying;
    rig.settle();
    EXPECT_EQ(rig.count("sourceLost"), othersPlaying ? 1 : 0) << othersPlaying;
    EXPECT_EQ(rig.logged("the system audio tap stopped calling back"), othersPlaying ? 1 : 0);
    // The idle feeder keeps the chunks flowing meanwhile.
    EXPECT_NEAR(rig.count("chunk"), 80, 2) << othersPlaying;
    EXPECT_EQ(rig.count("failed"), 0) << othersPlaying;
  }
}

TEST(MacCaptureGraph, SilenceWhileAnotherProcessPlaysReportsTheMissingPermissionOnce) {
  GraphRig rig;
  rig.room.sim->setOtherProcessPlaying(true);
  ASSERT_TRUE(rig.start().has_value());
  // The silent tap keeps calling, so the run is paced by its chunks: a burst of them from a
  // starved listener thread could otherwise push the failure out of the run's bounded stream.
  // The report comes after ten seconds of silence; the two seconds after it would show a second.
  ASSERT_TRUE(rig.runWithChunks(12s));
  const auto reported = [&] {
    return rig.count("failed") >= 1 && rig.logged("system_audio_permission_denied") >= 1;
  };
  ASSERT_TRUE(pumpUntil(reported));
  rig.settle();
  EXPECT_EQ(rig.count("failed"), 1);
  EXPECT_EQ(rig.logged("system_audio_permission_denied"), 1);
  rig.stop();
  ASSERT_TRUE(rig.start().has_value());
  ASSERT_TRUE(rig.runWithChunks(12s));
  EXPECT_TRUE(rig.awaitChunks(118));
  rig.settle();
  EXPECT_EQ(rig.count("failed"), 0);
  EXPECT_EQ(rig.logged("system_audio_permission_denied"), 1);
}

TEST(MacCaptureGraph, SilenceIsNoDenialWhereThePlatformNeverSilencesTheTap) {
  GraphRig rig;
  rig.room.sim->setOtherProcessPlaying(true);
  rig.room.sim->setSilentTapMayMeanDenied(false);
  ASSERT_TRUE(rig.start().has_value());
  ASSERT_TRUE(rig.runWithChunks(12s));
  rig.settle();
  EXPECT_EQ(rig.count("failed"), 0);
  EXPECT_EQ(rig.logged("system_audio_permission_denied"), 0);
  EXPECT_TRUE(rig.awaitChunks(118));
  rig.settle();
  EXPECT_NEAR(rig.count("chunk"), 120, 2);
}

TEST(MacCaptureGraph, InterpreterFollowsTheVirtualMicrophoneAndRefusesSpeechItCannotPlay) {
  GraphRig rig(MacCaptureMode{true, InterpreterOriginalLevel::reduced, false});
  ASSERT_TRUE(rig.start().has_value());
  rig.run(100ms);
  rig.settle();
  EXPECT_EQ(rig.available, std::vector<bool>{false});
  const auto virtualMic = rig.room.sim->addDevice(test::virtualMicConfig());
  ASSERT_TRUE(rig.runUntil([&] { return rig.available.size() >= 2; }));
  rig.settle();
  EXPECT_EQ(rig.available, (std::vector<bool>{false, true}));
  EXPECT_EQ(rig.logged("interpreter_to_them_connected"), 1);
  rig.room.sim->removeDevice(virtualMic);
  ASSERT_TRUE(rig.runUntil([&] { return rig.available.size() >= 3; }));
  rig.settle();
  EXPECT_EQ(rig.available, (std::vector<bool>{false, true, false}));

  std::optional<bool> played;
  // Built outside the coroutines: g++ 12 miscompiles braced lists inside co_await.
  SynthesizedSpeech slow;
  slow.samples = {0.1f, 0.2f};
  slow.sampleRate = 44100;
  SynthesizedSpeech good;
  good.samples = {0.1f};
  good.sampleRate = 48000;
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    played = co_await rig.graph->play(slow, InterpreterRoute::toMe);
  });
  ASSERT_TRUE(pumpUntil([&] { return played.has_value(); }));
  EXPECT_FALSE(*played);
  EXPECT_EQ(rig.logged("route_error route=toMe reason=sample_rate"), 1);
  played.reset();
  task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    played = co_await rig.graph->play(good, InterpreterRoute::toThem);
  });
  ASSERT_TRUE(pumpUntil([&] { return played.has_value(); }));
  EXPECT_FALSE(*played);
  EXPECT_EQ(rig.logged("route_error route=toThem reason=not_connected"), 1);
}

TEST(MacCaptureGraph, SpeakingDucksTheRouteAndTheRampEndsAfterFiftyTicks) {
  GraphRig rig(MacCaptureMode{true, InterpreterOriginalLevel::reduced, false});
  ASSERT_TRUE(rig.start().has_value());
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    co_await rig.graph->setSpeaking(true, InterpreterRoute::toMe);
  });
  rig.run(300ms);
  EXPECT_EQ(rig.graph->renderers().toMe.gain.load(), DuckingEnvelope::reducedGain);
  EXPECT_EQ(rig.graph->renderers().toThem.gain.load(), 1.0f);
  task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    co_await rig.graph->setOriginalLevel(InterpreterOriginalLevel::muted);
  });
  rig.run(200ms);
  EXPECT_EQ(rig.graph->renderers().toMe.gain.load(), 0.0f);
  task = TaskHandle::start(
      [&](CancellationToken) -> QCoro::Task<void> { co_await rig.graph->stopAll(); });
  rig.run(600ms);
  EXPECT_EQ(rig.graph->renderers().toMe.gain.load(), 1.0f);
}

TEST(MacCaptureGraph, AStopDuringTheBuildCancelsTheStartAndANewStartEndsTheOldRun) {
  GraphRig rig;
  rig.room.sim->hangNext(SimulatedStep::startTap);
  std::optional<std::expected<AudioEventStream, AudioError>> result;
  auto starting = TaskHandle::start(
      [&](CancellationToken) -> QCoro::Task<void> { result = co_await rig.graph->start(); });
  pumpUntil([&] { return rig.graph->state() == MacCaptureGraph::State::starting; });
  bool stopped = false;
  auto stopping = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    co_await rig.graph->stop();
    stopped = true;
  });
  rig.room.sim->releaseHangs();
  ASSERT_TRUE(pumpUntil([&] { return result.has_value() && stopped; }));
  EXPECT_EQ(*result, std::unexpected(AudioError::captureFailed("the capture start was cancelled")));
  EXPECT_EQ(rig.graph->state(), MacCaptureGraph::State::stopped);
  EXPECT_EQ(rig.room.sim->openStreams(), 0);

  // Starting a running graph ends the old run first: one tap, never two.
  ASSERT_TRUE(rig.start().has_value());
  rig.run(300ms);
  ASSERT_TRUE(rig.start().has_value());
  EXPECT_EQ(rig.room.sim->openStreams(), 1);
  rig.run(300ms);
  rig.settle();
  EXPECT_TRUE(rig.awaitChunks(2));
  rig.settle();
  EXPECT_NEAR(rig.count("chunk"), 3, 1);
}

TEST(MacCaptureGraph, InterpreterModeRebuildsOnlyWhenItReallyChanged) {
  GraphRig rig;
  ASSERT_TRUE(rig.start().has_value());
  rig.run(100ms);
  auto toggle = [&](bool on) {
    auto task = TaskHandle::start([&, on](CancellationToken) -> QCoro::Task<void> {
      co_await rig.graph->setInterpreterMode(on);
    });
  };
  toggle(true);
  rig.run(50ms);
  toggle(false);
  rig.run(300ms);
  rig.settle();
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=mode"), 0);
  EXPECT_EQ(rig.room.sim->openStreams(), 1);
  toggle(true);
  rig.run(300ms);
  rig.settle();
  EXPECT_EQ(rig.logged("capture_graph_rebuilt reason=mode"), 1);
  // The tap, and the output engine on the speakers (no virtual microphone yet).
  EXPECT_EQ(rig.room.sim->openStreams(), 2);
  EXPECT_EQ(rig.available, std::vector<bool>{false});
}

TEST(MacCaptureGraph, AnAppearingVirtualMicrophoneIsRetriedAtMostNineTimes) {
  GraphRig rig(MacCaptureMode{true, InterpreterOriginalLevel::reduced, false});
  ASSERT_TRUE(rig.start().has_value());
  rig.run(100ms);
  const auto acquires = [&] {
    std::lock_guard lock(rig.room.mutex);
    return std::ranges::count(rig.room.claims, VirtualMicClaim::acquire());
  };
  auto config = test::virtualMicConfig();
  for (int i = 0; i < 20; ++i) {
    rig.room.sim->failNext(SimulatedStep::startOutput, AudioError::captureFailed("busy"));
  }
  rig.room.sim->addDevice(config);
  // The retries pace themselves on the listener queue: wait for the ninth, then give a tenth
  // ample time to show.
  ASSERT_TRUE(rig.runUntil([&] { return acquires() >= 9; }));
  rig.run(3s);
  rig.settle();
  EXPECT_EQ(acquires(), 9);
  EXPECT_EQ(rig.available, std::vector<bool>{false});
}

TEST(MacCaptureGraph, ChunksKeepFlowingWhileAVirtualMicrophoneEngineHangs) {
  GraphRig rig(MacCaptureMode{true, InterpreterOriginalLevel::reduced, false}, false, 10.0);
  rig.room.sim->setSystemSound(ScriptedSignal::tone(440, 0.5f));
  ASSERT_TRUE(rig.start().has_value());
  rig.run(300ms);
  const auto claimed = [&](const VirtualMicClaim& claim) {
    std::lock_guard lock(rig.room.mutex);
    return std::ranges::count(rig.room.claims, claim) > 0;
  };
  // The virtual microphone appears and its engine's start hangs: the control queue waits in the
  // bounded call for up to ten seconds.
  rig.room.sim->hangNext(SimulatedStep::startOutput);
  rig.room.sim->addDevice(test::virtualMicConfig());
  ASSERT_TRUE(pumpUntil([&] { return claimed(VirtualMicClaim::acquire()); }));
  const int before = rig.count("chunk");
  for (int i = 0; i < 30; ++i) {
    rig.room.sim->advance(10ms);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(pumpUntil([&] { return rig.count("chunk") >= before + 2; }, 3s));
  EXPECT_FALSE(claimed(VirtualMicClaim::release(false))) << "the engine call already gave up";
  rig.room.sim->releaseHangs();
  rig.run(100ms);
  rig.settle();
  EXPECT_EQ(rig.available, (std::vector<bool>{false, true}));
}

TEST(MacCaptureGraph, PlayedSpeechReachesTheSpeakersAndAStopEndsAWaitingPlay) {
  GraphRig rig(MacCaptureMode{true, InterpreterOriginalLevel::reduced, false});
  ASSERT_TRUE(rig.start().has_value());
  // The speech buffer paces itself on the real clock, so the audio runs at real-time pace here.
  rig.room.sim->startFreeRunning();
  SynthesizedSpeech speech;
  speech.samples.assign(4800, 0.25f);
  speech.sampleRate = 48000;
  std::optional<bool> played;
  auto task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    played = co_await rig.graph->play(speech, InterpreterRoute::toMe);
  });
  ASSERT_TRUE(pumpUntil([&] { return played.has_value(); }));
  EXPECT_TRUE(*played);

  // Longer than the buffer holds: the play waits, and stopping the route ends it with false.
  speech.samples.assign(4 * 48000, 0.25f);
  played.reset();
  task = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    played = co_await rig.graph->play(speech, InterpreterRoute::toMe);
  });
  auto stopper = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    co_await rig.graph->stop(InterpreterRoute::toMe);
  });
  ASSERT_TRUE(pumpUntil([&] { return played.has_value(); }));
  EXPECT_FALSE(*played);
  rig.room.sim->stopFreeRunning();
  const auto speakers = rig.room.sim->rendered(rig.room.speakers);
  EXPECT_GE(std::ranges::count(speakers, 0.25f), 4800);
}

}  // namespace
}  // namespace quor
