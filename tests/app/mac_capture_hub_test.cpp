/*
 * Drives MacCaptureHub against a simulated audio room, with an InterpreterModel that speaks
 * through the graph the hub currently holds. HubRig ties the two together: the model asks the hub
 * for its audio output, and the hub keeps a pointer back to the model. One test replaces a graph
 * and follows claims, wake-ups and graph lifetime. The other follows a committed segment through
 * synthesis to the simulated speakers. Both start the graph in a task and pump the event loop
 * until it reports running.
 */
#include "QuorTranslate/mac_capture_hub.h"
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "core/defaults/user_defaults.h"
#include "tests/audio/capture/capture_rig.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <algorithm>
#include <memory>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::pumpUntil;

class FakeSession final : public InterpreterSession {
 public:
  SessionState state() const override { return SessionState{SessionState::Live{}}; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override { co_return; }
};

class FakeDriver final : public VirtualMicDriver {
 public:
  VirtualMicStateCase state() const override { return VirtualMicStateCase::installed; }
  void requestPrompt() override {}
  bool hasPrompt() const override { return false; }
};

// One second of a steady level for every text.
class SteadySynthesizer final : public SpeechSynthesizing {
 public:
  bool canSpeak(const LanguageCode&) const override { return true; }
  SynthesizedSpeechStream synthesize(const QString&, const LanguageCode&, float) override {
    auto [stream, continuation] = SynthesizedSpeechStream::make();
    // 48000 samples at 48000 Hz make the one second, and 0.25 is exact in a float, so the rendered
    // samples can be counted by equality.
    continuation.yield(SynthesizedSpeech{std::vector<float>(48000, 0.25f), 48000.0});
    continuation.finish();
    return std::move(stream);
  }
};

class FakeCoordinator final : public VirtualMicFeedCoordinating {
 public:
  std::atomic<int> claims{0};
  int wakes = 0;
  bool claim(VirtualMicClaim) override {
    ++claims;
    // Refuses, because the hub grants claims while it has no coordinator; a refusal therefore
    // proves that this object was asked.
    return false;
  }
  void systemDidWake() override { ++wakes; }
};

// Member order matters: the hub's factory reads room, both stores read defaults, and model comes
// last so that it is destroyed before everything passed to it.
struct HubRig {
  test::CaptureRig room;
  std::vector<MacCaptureMode> modes;
  std::vector<VirtualMicClaimFunction> claims;
  MacCaptureHub hub{room.sim, [this](MacCaptureMode mode, bool mic, VirtualMicProbe probe,
                                     VirtualMicClaimFunction claim) {
                      modes.push_back(mode);
                      // Copied before the move below, so a test can call the very claim function
                      // the graph was given.
                      claims.push_back(claim);
                      return MacCaptureGraph::create(mode, mic, std::move(probe), std::move(claim),
                                                     LiveCaptureOptions{0.5, &room.sim->clock()});
                    }};
  InMemoryDefaults defaults;
  SettingsStore settings{defaults, "settings.v2", "linux", {"en"}};
  DesktopSettingsStore desktop{defaults, "desktop.v1", settings.settings()};
  FakeSession session;
  FakeDriver driver;
  SteadySynthesizer synthesizer;
  std::unique_ptr<InterpreterModel> model;

  HubRig() {
    settings.update([](AppSettings& s) {
      s.pair = LanguagePair{SourceLanguage::specific("vi"), "en"};
    });
    desktop.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
    model = std::make_unique<InterpreterModel>(
        session, settings, desktop, driver, [] { return false; }, synthesizer,
        [this]() -> std::shared_ptr<InterpreterAudioOutput> { return hub.graph(); },
        [] { return SystemAudioPermission::unknown; });
    hub.interpreter = model.get();
  }
  // Runs before any member is destroyed: the simulator stops first, then the queued events are
  // delivered while their targets still exist.
  ~HubRig() {
    room.sim->stopFreeRunning();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  }
};

TEST(MacCaptureHub, DefaultsGrantClaimsAndOnlyTheNewestGraphReachesTheInterpreter) {
  HubRig rig;
  auto first = rig.hub.makeGraph();
  ASSERT_EQ(rig.modes.size(), 1u);
  EXPECT_EQ(rig.modes[0], MacCaptureMode{});
  EXPECT_TRUE(rig.claims[0](VirtualMicClaim::acquire()));

  auto second = rig.hub.makeGraph();
  EXPECT_EQ(rig.hub.graph(), second);
  // The first graph's report no longer arrives; the second's does.
  auto start = TaskHandle::start([first](CancellationToken) -> QCoro::Task<void> {
    auto starting = first->start();
    co_await std::move(starting);
  });
  ASSERT_TRUE(pumpUntil([&] { return first->state() == MacCaptureGraph::State::running; }));
  // Extra turns give a late report time to arrive; without them the empty notices below would
  // prove little.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(rig.model->notices().empty());
  EXPECT_FALSE(rig.model->isLooping(InterpreterRoute::toThem));

  auto coordinator = std::make_shared<FakeCoordinator>();
  rig.hub.setCoordinator(coordinator);
  // This claim function was handed out before the coordinator was set, yet reaches it, so the
  // coordinator is looked up at the time of the claim.
  EXPECT_FALSE(rig.claims[1](VirtualMicClaim::acquire()));
  EXPECT_EQ(coordinator->claims.load(), 1);
  rig.hub.systemDidWake();
  EXPECT_EQ(coordinator->wakes, 1);
  rig.hub.observeWake();
  rig.hub.observeWake();
  first.reset();
  EXPECT_EQ(rig.hub.graph(), second);
  // The last owner outside the hub goes, and the hub then returns null: it does not keep a graph
  // alive.
  second.reset();
  EXPECT_EQ(rig.hub.graph(), nullptr);
}

TEST(MacCaptureHub, ACommittedTranslationIsHeardToMeWhileTheOriginalIsDucked) {
  HubRig rig;
  rig.hub.mode = [] { return MacCaptureMode{true, InterpreterOriginalLevel::reduced, false}; };
  auto graph = rig.hub.makeGraph();
  auto start = TaskHandle::start([graph](CancellationToken) -> QCoro::Task<void> {
    auto starting = graph->start();
    co_await std::move(starting);
  });
  ASSERT_TRUE(pumpUntil([&] { return graph->state() == MacCaptureGraph::State::running; }));
  // The speech buffer paces itself on the real clock.
  rig.room.sim->startFreeRunning();

  TranscriptSegment segment;
  segment.id = QUuid::createUuid();
  segment.translation = CaptionText{"Good morning, everybody.", "en"};
  rig.model->segmentsCommitted({segment});

  ASSERT_TRUE(pumpUntil(
      [&] { return graph->renderers().toMe.gain.load() == DuckingEnvelope::reducedGain; }));
  EXPECT_TRUE(rig.model->speakingRoutes().contains(InterpreterRoute::toMe));
  ASSERT_TRUE(pumpUntil([&] { return !rig.model->isLooping(InterpreterRoute::toMe); }, 10s));
  const auto speakers = rig.room.sim->rendered(rig.room.speakers);
  // Up to 1000 of the 48000 samples, about 21 ms, may be missing or altered.
  EXPECT_GE(std::ranges::count(speakers, 0.25f), 47000);
  ASSERT_TRUE(pumpUntil([&] { return graph->renderers().toMe.gain.load() == 1.0f; }));
}

}  // namespace
}  // namespace quor
