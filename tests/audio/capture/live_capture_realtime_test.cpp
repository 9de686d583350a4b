// The real-time callbacks of a running capture neither lock nor allocate; the one allowed
// allocation is each completed chunk's bytes. The echo canceller's library takes mutexes of its
// own on every frame; those are measured alone and must be all there is.

#include "QuorAudio/capture/live_capture.h"
#include "QuorAudio/capture/mac_capture_graph.h"
#include "QuorAudio/platform/realtime_probe.h"
#include "tests/audio/capture/capture_rig.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <atomic>

namespace quor {
namespace {

using namespace std::chrono_literals;

// 5 s are fifty chunks' worth of samples. The resampler holds a few ms back, and how much differs
// between the two ends of the window, so one chunk more or less may complete inside it.
constexpr std::int64_t kFewestChunksIn5s = 49;
constexpr std::int64_t kMostChunksIn5s = 51;

// Locks the echo canceller takes for one far-end and one near-end frame.
std::int64_t echoCancellerLocksPerBlockPair() {
  auto aec = EchoCanceller::create(EchoCanceller::captureTuning());
  EXPECT_TRUE(aec.has_value());
  std::vector<float> in(480, 0.1f);
  std::vector<float> out(480);
  auto run = [&](int blocks) {
    realtime::CallbackScope scope;
    for (int i = 0; i < blocks; ++i) {
      (*aec)->processReverse(in.data(), 480);
      (*aec)->processCapture(in.data(), 480, out.data(), 480);
    }
  };
  run(10);
  realtime::resetCounters();
  run(100);
  return realtime::locks() / 100;
}

TEST(LiveCaptureRealtime, CallbacksTakeNoLockAndAllocateOnlyChunks) {
  const std::int64_t aecLocks = echoCancellerLocksPerBlockPair();
  struct Case {
    const char* name;
    MacCapturePlan plan;
  };
  const Case cases[] = {
      {"tap only", test::tapOnlyPlan()},
      {"microphone", MacCapturePlan::derive(false, true, OutputKind::local, false)},
      {"interpreter", MacCapturePlan::derive(true, true, OutputKind::remote, true)},
  };
  for (const auto& c : cases) {
    test::CaptureRig rig;
    rig.sim->addDevice(test::virtualMicConfig());
    rig.sim->setSystemSound(ScriptedSignal::tone(440, 0.3f));
    rig.sim->setInputSignal(rig.microphone, ScriptedSignal::tone(660, 0.3f));
    rig.sim->setRoomEcho(RoomEcho{});
    std::atomic<std::int64_t> chunks = 0;
    auto inputs = rig.inputs(c.plan);
    // Counts and drops: the collector's own vector would allocate.
    inputs.emitEvent = [&chunks](AudioEvent event) {
      if (std::holds_alternative<AudioEvent::Chunk>(event.value)) chunks.fetch_add(1);
    };
    auto capture = LiveCapture::create(std::move(inputs));
    ASSERT_TRUE(capture.has_value());
    // Counted from the first callback on: the echo canceller's processor is made ready before it.
    realtime::resetCounters();
    ASSERT_TRUE((*capture)->start().has_value());
    rig.sim->advance(500ms);
    EXPECT_LE(realtime::locks(), c.plan.opensMicrophone ? 50 * aecLocks : 0) << c.name;
    EXPECT_LE(realtime::allocations(), chunks.load()) << c.name;
    realtime::resetCounters();
    const auto before = chunks.load();
    rig.sim->advance(5s);
    const auto emitted = chunks.load() - before;
    EXPECT_GE(emitted, kFewestChunksIn5s) << c.name;
    EXPECT_LE(emitted, kMostChunksIn5s) << c.name;
    // 500 blocks of 10 ms, each with a far-end and a near-end frame when the microphone runs.
    EXPECT_EQ(realtime::locks(), c.plan.opensMicrophone ? 500 * aecLocks : 0) << c.name;
    EXPECT_LE(realtime::allocations(), emitted) << c.name;
    if (c.plan.opensMicrophone) {
      // The microphone switched off and on again runs a new processor, also ready before use.
      ASSERT_TRUE((*capture)->setMicrophone(false).has_value());
      ASSERT_TRUE((*capture)->setMicrophone(true).has_value());
      realtime::resetCounters();
      const auto beforeAgain = chunks.load();
      rig.sim->advance(2s);
      EXPECT_LE(realtime::allocations(), chunks.load() - beforeAgain) << c.name;
    }
    (*capture)->teardown();
  }
}

// The graph's own part of the audio threads is the emit path: a retirement check and a
// lock-free hand-off that the listener queue forwards into the run's stream.
TEST(LiveCaptureRealtime, TheGraphsEmitPathTakesNoLock) {
  test::CaptureRig room;
  room.sim->setSystemSound(ScriptedSignal::tone(440, 0.3f));
  auto graph = MacCaptureGraph::create({}, false, VirtualMicProbe{room.sim, {}}, room.claimer(),
                                       LiveCaptureOptions{0.5, &room.sim->clock()});
  std::optional<std::expected<AudioEventStream, AudioError>> started;
  realtime::resetCounters();
  auto starter = TaskHandle::start(
      [&](CancellationToken) -> QCoro::Task<void> { started = co_await graph->start(); });
  ASSERT_TRUE(test::pumpUntil([&] { return started.has_value(); }));
  ASSERT_TRUE(started->has_value());
  room.sim->advance(5500ms);
  EXPECT_EQ(realtime::locks(), 0);
  EXPECT_LE(realtime::allocations(), kMostChunksIn5s + 5);
  graph.reset();
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
}

}  // namespace
}  // namespace quor
