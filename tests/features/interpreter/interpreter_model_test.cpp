/*
 * Drives the interpreter model with fakes for the session, the driver, the synthesizer and the
 * audio output, over in-memory settings and a manual clock. Most speech tests commit translated
 * segments through the rig, let the work settle and compare the calls the output recorded, which
 * show what happened and in which order. Taking that record empties it, so each check covers just
 * the calls since the last one. Time stands still unless a test advances the clock, and events
 * must be drained afterwards for the model's loops to notice. The remaining tests cover blocks,
 * prompts, the popover, notices and change signals.
 */
#include "QuorFeatures/interpreter/models/interpreter_model.h"
#include "QuorFeatures/interpreter/models/interpreter_footer.h"
#include "core/defaults/user_defaults.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QUuid>

#include <chrono>
#include <map>
#include <memory>
#include <set>

// GoogleTest finds this through the argument's namespace, and QString lives in the global one, so
// it has to stay outside quor. With it, failed comparisons show readable text.
inline void PrintTo(const QString& text, std::ostream* out) {
  *out << '"' << text.toStdString() << '"';
}

namespace quor {
namespace {

using namespace std::chrono_literals;
using R = InterpreterRoute;

// Setting current tells the model nothing; a test that needs the change noticed also calls
// sessionStateChanged. start() is only counted and leaves the state as it is.
class FakeSession final : public InterpreterSession {
 public:
  SessionState current{SessionState::Live{}};
  int starts = 0;
  SessionState state() const override { return current; }
  QCoro::Task<void> start(std::optional<SonioxContext>) override {
    ++starts;
    co_return;
  }
};

// Raises a prompt as the driver model does: install or update, none while a restart is awaited.
class FakeDriver final : public VirtualMicDriver {
 public:
  VirtualMicStateCase current = VirtualMicStateCase::installed;
  int prompts = 0;
  // Stays true until the test clears it, which stands for the user answering. The model learns of
  // that through driverPromptChanged.
  bool prompting = false;
  VirtualMicStateCase state() const override { return current; }
  // Counts each request, even one that raises nothing: with needsRestart, prompts goes up while
  // prompting stays false.
  void requestPrompt() override {
    ++prompts;
    if (current == VirtualMicStateCase::notInstalled || current == VirtualMicStateCase::outdated) {
      prompting = true;
    }
  }
  bool hasPrompt() const override { return prompting; }
};

// Synthesis that the test finishes by hand (held) or at once; "fail" in a text fails it.
class FakeSynthesizer final : public SpeechSynthesizing {
 public:
  // Languages that can be spoken. Both sides of the rig's default pair are in it, so a test has to
  // remove one to get a missing voice.
  std::set<QString> voices{"en", "vi"};
  bool hold = false;
  QStringList requests;
  std::vector<float> rates;
  // The continuations of requests made while hold was on. They also tell a test whether the model
  // has let go of the stream.
  std::vector<SynthesizedSpeechStream::Continuation> held;

  bool canSpeak(const LanguageCode& l) const override { return voices.contains(l.rawValue); }
  // The request is recorded before anything is delivered, so requests shows what the model asked
  // for even while the result is held back.
  SynthesizedSpeechStream synthesize(const QString& text, const LanguageCode&,
                                     float rate) override {
    requests.append(text);
    rates.push_back(rate);
    auto [stream, continuation] = SynthesizedSpeechStream::make();
    if (hold) {
      held.push_back(continuation);
    } else {
      finish(continuation, text);
    }
    return std::move(stream);
  }
  // The text picks the result: "fail" gives an error, "silent" gives audio without samples, and
  // anything else gives 4800 samples at 48000 Hz, which is 0.1 s. That is the 4800 in the expected
  // play lines.
  static void finish(const SynthesizedSpeechStream::Continuation& c, const QString& text) {
    if (text.contains("fail")) {
      c.yield(std::unexpected(SynthesisError{"speech synthesis timed out"}));
    } else if (!text.contains("silent")) {
      c.yield(SynthesizedSpeech{std::vector<float>(4800, 0.1f), 48000.0});
    } else {
      c.yield(SynthesizedSpeech{{}, 48000.0});
    }
    c.finish();
  }
  void release(std::size_t i) { finish(held.at(i), requests.at(qsizetype(i))); }
};

// Records every call; plays at once, or holds each play until released or stopped.
class FakeOutput final : public InterpreterAudioOutput {
 public:
  QStringList calls;
  bool hold = false;
  bool accept = true;
  // Held plays in the order they began. Entries are not removed, so the index for releasePlay
  // counts from the first held play of the test.
  std::vector<std::pair<R, AsyncStream<bool>::Continuation>> plays;

  QCoro::Task<bool> play(SynthesizedSpeech speech, R route) override {
    calls.append("play " + toString(route) + " " + QString::number(speech.samples.size()));
    if (!hold) co_return accept;
    auto [stream, continuation] = AsyncStream<bool>::make();
    plays.emplace_back(route, continuation);
    auto waiting = stream.next();
    const auto done = co_await std::move(waiting);
    // A play that was stopped has its stream finished without a value, and so reports false,
    // meaning not played.
    co_return done.value_or(false);
  }
  void releasePlay(std::size_t i) { plays.at(i).second.yield(true); }
  QCoro::Task<void> setSpeaking(bool on, R route) override {
    calls.append("speaking " + toString(route) + (on ? " on" : " off"));
    co_return;
  }
  QCoro::Task<void> setReadsMine(bool on) override {
    calls.append(on ? "readsMine on" : "readsMine off");
    co_return;
  }
  // Ends the held plays of this route alone; those of the other route go on waiting.
  QCoro::Task<void> stop(R route) override {
    calls.append("stop " + toString(route));
    for (auto& p : plays) {
      if (p.first == route) p.second.finish();
    }
    co_return;
  }
  // Only records the call. Unlike stop, it leaves held plays open, so a test can let an old play
  // end after the model has moved on.
  QCoro::Task<void> stopAll() override {
    calls.append("stopAll");
    co_return;
  }
  QCoro::Task<void> setOriginalLevel(InterpreterOriginalLevel level) override {
    calls.append("level " + toString(level));
    co_return;
  }
  QCoro::Task<void> setInterpreterMode(bool on) override {
    calls.append(on ? "mode on" : "mode off");
    co_return;
  }
  AsyncStream<OutputKind>& outputKind() override { return kind; }
  AsyncStream<bool>& virtualMicAvailable() override { return available; }
  // Nothing is sent on these two streams; the tests call outputKindChanged and
  // virtualMicAvailabilityChanged on the model directly.
  AsyncStream<OutputKind> kind;
  AsyncStream<bool> available;

  QStringList taken() { return std::exchange(calls, {}); }
};

// Order matters: the stores are built from defaults, desktop also from settings, and the model
// from nearly everything above it. As the last member it is also destroyed first.
struct Rig {
  InMemoryDefaults defaults;
  SettingsStore settings{defaults, "settings.v2", "linux", {"en"}};
  DesktopSettingsStore desktop{defaults, "desktop.v1", settings.settings()};
  FakeSession session;
  FakeDriver driver;
  FakeSynthesizer synthesizer;
  std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
  // Looked up whenever the model asks for its output, so a test can take the output away and bring
  // it back.
  bool hasOutput = true;
  bool micOn = false;
  SystemAudioPermission permission = SystemAudioPermission::unknown;
  ManualClock clock{Instant{} + 1000s};
  std::unique_ptr<InterpreterModel> model;

  Rig() {
    // With this pair, English translations are read to me and Vietnamese ones to them.
    setPair(SourceLanguage::specific("vi"), "en");
    // Written straight to the store before the model exists, so tests begin with the mode on
    // without going through start() and its checks.
    desktop.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
    model = std::make_unique<InterpreterModel>(
        session, settings, desktop, driver, [this] { return micOn; }, synthesizer,
        [this]() -> std::shared_ptr<InterpreterAudioOutput> {
          return hasOutput ? output : nullptr;
        },
        [this] { return permission; }, clock);
  }
  void setPair(SourceLanguage source, LanguageCode target) {
    settings.update([&](AppSettings& s) { s.pair = LanguagePair{source, target}; });
  }
  // One committed segment per text, in the given language.
  void commit(const QString& text, LanguageCode language) {
    TranscriptSegment segment;
    // A fresh id makes each commit a new line, even when the text repeats.
    segment.id = QUuid::createUuid();
    segment.translation = CaptionText{text, language};
    model->segmentsCommitted({segment});
  }
  void run(QCoro::Task<void> task) {
    bool done = false;
    // The task can only be moved, so it sits behind a shared pointer, which keeps the lambda
    // copyable.
    auto handle =
        TaskHandle::start([&done, t = std::make_shared<QCoro::Task<void>>(std::move(task))](
                              CancellationToken) -> QCoro::Task<void> {
          co_await std::move(*t);
          done = true;
        });
    ASSERT_TRUE(testing::pumpUntil([&] { return done; }));
  }
  // The first drain delivers changes still queued, so settled() has the resulting work to wait
  // for; the last one runs what finishing that work queued. The clock does not move here, so waits
  // on time stay pending.
  void settle() {
    testing::drainEvents();
    run(model->settled());
    testing::drainEvents();
  }
  // Lets the loops go quiet: 0.6 s without speech.
  void idle() {
    // Fifteen steps of 50 ms make 750 ms, past the 0.6 s limit. Small steps with a drain after
    // each let the loop look for speech and wait again before time moves on.
    for (int i = 0; i < 15; ++i) {
      clock.advance(50ms);
      testing::drainEvents();
    }
  }
};

// The language of the translation decides the route: the pair's target goes to me, its source goes
// to them. Each further case takes away one condition and expects silence.
TEST(InterpreterModel, RoutesByLanguageAndDropsWhatCannotBeSpoken) {
  const struct {
    const char* name;
    QString text;
    LanguageCode language;
    // May be empty, and calling an empty std::function throws, hence the check before use.
    std::function<void(Rig&)> setUp;
    QStringList plays;
  } cases[] = {
      {"target to me", "Hello there.", "en", {}, {"play toMe 4800"}},
      {"source to them", QString::fromUtf8("Xin chào."), "vi", {}, {"play toThem 4800"}},
      {"third language", "Bonjour.", "fr", {}, {}},
      {"punctuation only", QString::fromUtf8("…"), "en", {}, {}},
      {"no voice", "Hello.", "en", [](Rig& r) { r.synthesizer.voices = {"vi"}; }, {}},
      {"reads theirs off",
       "Hello.",
       "en",
       [](Rig& r) {
         r.desktop.update([](DesktopSettings& d) { d.interpreterReadsTheirs = false; });
       },
       {}},
      {"reads mine off",
       QString::fromUtf8("Chào."),
       "vi",
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterReadsMine = false; }); },
       {}},
      {"virtual mic gone",
       QString::fromUtf8("Chào."),
       "vi",
       [](Rig& r) { r.model->virtualMicAvailabilityChanged(false); },
       {}},
      {"auto source",
       "Hello.",
       "en",
       [](Rig& r) { r.setPair(SourceLanguage::automatic(), "en"); },
       {}},
      {"interpreter off",
       "Hello.",
       "en",
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = false; }); },
       {}},
      {"paused session",
       "Hello.",
       "en",
       [](Rig& r) { r.session.current = SessionState{SessionState::Paused{}}; },
       {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.setUp) c.setUp(rig);
    // The changes made by setUp are handled before the commit. Otherwise a halt they cause could
    // drop the segment and hide whether the rule itself did.
    rig.settle();
    rig.output->taken();
    rig.commit(c.text, c.language);
    rig.settle();
    // Keeps only the play lines; ducking and mode calls are not the subject here.
    QStringList plays = rig.output->taken().filter("play");
    EXPECT_EQ(plays, c.plays);
  }
}

// A route works one chunk ahead: while one plays, the next is synthesized, and the one after that
// waits. Releasing the first play therefore starts the second play and the third synthesis.
TEST(InterpreterModel, SynthesizesTheNextChunkWhileTheFirstPlaysAndKeepsOrder) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("First sentence.", "en");
  rig.commit("Second sentence.", "en");
  rig.commit("Third sentence.", "en");
  rig.settle();
  EXPECT_TRUE(rig.model->isLooping(R::toMe));
  // The first plays, the second is already synthesized while it does.
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800"}));
  // The third sentence has not been requested yet, since the first is still playing.
  EXPECT_EQ(rig.synthesizer.requests, (QStringList{"First sentence.", "Second sentence."}));
  EXPECT_TRUE(rig.model->speakingRoutes().contains(R::toMe));

  rig.output->releasePlay(0);
  rig.settle();
  EXPECT_EQ(rig.synthesizer.requests.size(), 3);
  rig.output->releasePlay(1);
  rig.settle();
  rig.output->releasePlay(2);
  rig.settle();
  // Ducking stays on through the burst and goes off 0.6 s after the last chunk.
  EXPECT_EQ(rig.output->taken(), (QStringList{"play toMe 4800", "play toMe 4800"}));
  rig.idle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe off"}));
  EXPECT_FALSE(rig.model->isLooping(R::toMe));
  EXPECT_TRUE(rig.model->speakingRoutes().empty());
}

// The second text comes 500 ms after the first chunk, inside the 0.6 s, so the ducking is not
// switched off and on again between them. Once the route has gone idle, the next text has to
// switch it on anew.
TEST(InterpreterModel, DuckingStaysOnForSpeechWithinTheWaitAndReturnsAfter) {
  Rig rig;
  rig.commit("One.", "en");
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800"}));
  rig.clock.advance(250ms);
  testing::drainEvents();
  rig.clock.advance(250ms);
  testing::drainEvents();
  rig.commit("Two.", "en");
  rig.clock.advance(50ms);  // the loop looks for more speech every 50 ms
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"play toMe 4800"}));
  rig.idle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe off"}));
  // No clock step is needed here: the old loop has ended, so the commit starts a new one at once.
  rig.commit("Three.", "en");
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800"}));
}

// Each route has a loop of its own. The first play is held and never ends, yet the other route
// still begins.
TEST(InterpreterModel, BothRoutesSpeakAtOnce) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("Hello.", "en");
  rig.commit(QString::fromUtf8("Chào bạn."), "vi");
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800",
                                              "speaking toThem on", "play toThem 4800"}));
}

// Ducking goes on only when there is audio to play, so a failed synthesis leaves no trace in the
// output. The empty result of the silent text is skipped in the same way, leaving one play.
TEST(InterpreterModel, FailedSynthesisIsSkippedWithoutTouchingTheDucking) {
  Rig rig;
  rig.commit("This will fail.", "en");
  rig.settle();
  EXPECT_TRUE(rig.output->taken().filter("speaking").isEmpty());
  EXPECT_TRUE(rig.model->speakingRoutes().empty());
  rig.commit("This one plays.", "en");
  rig.commit("Another silent one.", "en");
  // The loop is still waiting for more speech after the failure, so the clock must reach its next
  // look before the new texts are taken up.
  rig.clock.advance(50ms);
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800"}));
}

// A pause drops the playing chunks as well as the queued one, and the output gets a single stopAll
// instead of a stop and a ducking change for each route.
TEST(InterpreterModel, PauseHaltsBothRoutesAndStopsTheOutput) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("First.", "en");
  rig.commit("Second.", "en");
  rig.commit(QString::fromUtf8("Một."), "vi");
  rig.settle();
  rig.output->taken();
  // The model both asks the session for its state and is told of changes, so the two are kept in
  // step here.
  rig.session.current = SessionState{SessionState::Paused{}};
  rig.model->sessionStateChanged(rig.session.current);
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"stopAll"}));
  EXPECT_FALSE(rig.model->isLooping(R::toMe));
  EXPECT_FALSE(rig.model->isLooping(R::toThem));
  EXPECT_EQ(rig.model->queued(R::toMe), 0);
  EXPECT_TRUE(rig.model->speakingRoutes().empty());
  // The old play ending later does not bring anything back.
  rig.output->releasePlay(0);
  rig.settle();
  // Moves past the wait for more speech, so a loop that had survived the halt would show itself.
  rig.idle();
  EXPECT_TRUE(rig.output->taken().filter("play").isEmpty());
}

TEST(InterpreterModel, HaltWhileSynthesizingCancelsItAndLeavesTheNewLoopAlone) {
  Rig rig;
  rig.synthesizer.hold = true;
  rig.commit("Slow one.", "en");
  rig.settle();
  // Only the message says paused; the fake session itself stays live, so the fresh text below is
  // still spoken.
  rig.model->sessionStateChanged(SessionState{SessionState::Paused{}});
  rig.settle();
  // Shows that the model gave up the pending synthesis instead of leaving it to finish in the
  // background.
  EXPECT_TRUE(rig.synthesizer.held[0].isTerminated());
  rig.synthesizer.hold = false;
  rig.commit("Fresh one.", "en");
  rig.settle();
  // One play and one ducking change: the slow text does not come back, and its old loop does not
  // disturb the new one.
  EXPECT_EQ(rig.output->taken(), (QStringList{"stopAll", "speaking toMe on", "play toMe 4800"}));
}

// Any change of pair halts the speech, since queued chunks were routed by the old one. Japanese to
// English is still valid, so the mode stays on; with automatic detection the source is not fixed,
// and the mode goes off too.
TEST(InterpreterModel, PairChangeHaltsAndAnInvalidPairSwitchesTheModeOff) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("First.", "en");
  rig.settle();
  rig.output->taken();
  rig.setPair(SourceLanguage::specific("ja"), "en");
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"stopAll"}));
  EXPECT_FALSE(rig.model->isLooping(R::toMe));
  EXPECT_TRUE(rig.model->isEnabled());

  rig.setPair(SourceLanguage::automatic(), "en");
  rig.settle();
  EXPECT_FALSE(rig.model->isEnabled());
  // The speech is halted before the output leaves interpreter mode.
  EXPECT_EQ(rig.output->taken(), (QStringList{"stopAll", "mode off"}));
}

TEST(InterpreterModel, DirectionSwitchedOffStopsOnlyItsRoute) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("Hello.", "en");
  rig.commit(QString::fromUtf8("Chào."), "vi");
  rig.settle();
  rig.output->taken();
  rig.run(rig.model->setReadsMine(false));
  rig.settle();
  // The route is stopped first, then its ducking is released, and only then is the output told
  // that the direction is off. The other route appears nowhere in the list.
  EXPECT_EQ(rig.output->taken(),
            (QStringList{"stop toThem", "speaking toThem off", "readsMine off"}));
  EXPECT_TRUE(rig.model->isLooping(R::toMe));
  EXPECT_FALSE(rig.model->isLooping(R::toThem));
  EXPECT_FALSE(rig.desktop.settings().interpreterReadsMine);
}

// The held play is never released, so only the model's own timeout can end it. The model then
// stops the route and goes on with the next chunk instead of blocking the queue.
TEST(InterpreterModel, PlayOnAStalledOutputEndsAfterItsStallTimeout) {
  Rig rig;
  rig.output->hold = true;
  rig.commit("Stuck.", "en");
  rig.commit("Next.", "en");
  rig.settle();
  rig.output->taken();
  // 0.1 s of speech plus the allowance.
  for (int i = 0; i < 420; ++i) {
    rig.clock.advance(5ms);
    testing::drainEvents();
  }
  // Nothing of the stalled chunk played, so its ducking went off before the next one.
  EXPECT_EQ(rig.output->taken(),
            (QStringList{"stop toMe", "speaking toMe off", "speaking toMe on", "play toMe 4800"}));
  EXPECT_TRUE(rig.model->isLooping(R::toMe));
}

// Speech that meets no output is thrown away, not kept for later: once the output is back, only
// the new text is played.
TEST(InterpreterModel, WithoutOutputQueuedSpeechIsDiscarded) {
  Rig rig;
  rig.hasOutput = false;
  rig.commit("Nobody hears this.", "en");
  rig.settle();
  EXPECT_FALSE(rig.model->isLooping(R::toMe));
  EXPECT_EQ(rig.model->queued(R::toMe), 0);
  rig.hasOutput = true;
  rig.commit("Now heard.", "en");
  rig.settle();
  EXPECT_EQ(rig.output->taken(), (QStringList{"speaking toMe on", "play toMe 4800"}));
}

TEST(InterpreterModel, BlocksInOrder) {
  const struct {
    const char* name;
    std::function<void(Rig&)> setUp;
    std::optional<InterpreterBlock> block;
    // How many times start() asks the driver to prompt. It is 1 for each driver block, including
    // the restart case, where the fake raises no prompt.
    int prompts;
    // The popover waits for the driver's prompt to be answered.
    bool asks = false;
  } cases[] = {
      {"none", {}, std::nullopt, 0},
      {"auto", [](Rig& r) { r.setPair(SourceLanguage::automatic(), "en"); },
       InterpreterBlock::invalidPair, 0},
      {"same", [](Rig& r) { r.setPair(SourceLanguage::specific("en"), "en"); },
       InterpreterBlock::invalidPair, 0},
      {"no direction",
       [](Rig& r) {
         r.desktop.update([](DesktopSettings& d) {
           d.interpreterReadsMine = false;
           d.interpreterReadsTheirs = false;
         });
       },
       InterpreterBlock::noDirection, 0},
      {"not installed", [](Rig& r) { r.driver.current = VirtualMicStateCase::notInstalled; },
       InterpreterBlock::virtualMicMissing, 1, true},
      {"needs restart", [](Rig& r) { r.driver.current = VirtualMicStateCase::needsRestart; },
       InterpreterBlock::virtualMicMissing, 1},
      {"outdated", [](Rig& r) { r.driver.current = VirtualMicStateCase::outdated; },
       InterpreterBlock::virtualMicOutdated, 1, true},
      {"denied", [](Rig& r) { r.permission = SystemAudioPermission::denied; },
       InterpreterBlock::systemAudioDenied, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    // Starts from off, so that a mode found on afterwards can only come from start().
    rig.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = false; });
    if (c.setUp) c.setUp(rig);
    EXPECT_EQ(rig.model->blockedReason(), c.block);
    rig.run(rig.model->start());
    // A blocked start leaves the mode off.
    EXPECT_EQ(rig.model->isEnabled(), !c.block.has_value());
    EXPECT_EQ(rig.driver.prompts, c.prompts);
    // With the mode on, a blocked session start opens the popover instead, after the driver's
    // prompt when one asks: never both at once.
    rig.driver.prompting = false;
    // Switched on past the checks of start(), to reach the state where the mode is on and a block
    // still holds.
    rig.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = true; });
    rig.run(rig.model->startSession(std::nullopt));
    EXPECT_EQ(rig.session.starts, c.block ? 0 : 1);
    EXPECT_EQ(rig.driver.prompting, c.asks);
    EXPECT_EQ(rig.model->isConfigPresented(), c.block.has_value() && !c.asks);
    // The prompt is still open in the asking cases, so this call must not bring up the popover
    // yet.
    rig.model->driverPromptChanged();
    EXPECT_EQ(rig.model->isConfigPresented(), c.block.has_value() && !c.asks);
    rig.driver.prompting = false;
    // Now the prompt has been answered with the block still there, so the popover that was held
    // back opens.
    rig.model->driverPromptChanged();
    EXPECT_EQ(rig.model->isConfigPresented(), c.block.has_value());
    // Answered once: a later prompt opens nothing by itself.
    rig.model->setConfigPresented(false);
    rig.driver.prompting = true;
    rig.model->driverPromptChanged();
    rig.driver.prompting = false;
    rig.model->driverPromptChanged();
    EXPECT_FALSE(rig.model->isConfigPresented());
  }
}

// The popover's install action, with "to me" alone on: the driver's prompt, and once it is
// answered without the driver, the popover again with the reason nothing started.
TEST(InterpreterModel, TheInstallActionAnsweredLaterTellsWhyNothingStarted) {
  // Run with reading mine off and on, because the missing driver blocks the start in both cases,
  // even when nothing would be spoken to them.
  for (const bool readsMine : {false, true}) {
    SCOPED_TRACE(readsMine);
    Rig rig;
    rig.desktop.update([readsMine](DesktopSettings& d) {
      d.interpreterEnabled = false;
      d.interpreterReadsTheirs = true;
      d.interpreterReadsMine = readsMine;
    });
    rig.driver.current = VirtualMicStateCase::notInstalled;
    // Open at first, so finding it closed later shows that the action closed it.
    rig.model->setConfigPresented(true);
    // promptDriver uses only these two callbacks, so the others are left empty.
    InterpreterFooterTarget target;
    target.start = [&rig] { return rig.model->start(); };
    target.setConfigPresented = [&rig](bool on) { rig.model->setConfigPresented(on); };
    const auto footer = InterpreterFooter::make(false, rig.model->blockedReason());
    ASSERT_EQ(footer.action, InterpreterFooter::Action::promptDriver);
    TaskHandle task = perform(footer.action, target);
    ASSERT_TRUE(
        testing::pumpUntil([&task] { return task.isFinished(); }, std::chrono::seconds(10)));
    EXPECT_FALSE(rig.model->isConfigPresented()) << "the prompt comes alone";
    EXPECT_TRUE(rig.driver.prompting);
    // Later.
    rig.driver.prompting = false;
    rig.model->driverPromptChanged();
    EXPECT_TRUE(rig.model->isConfigPresented());
    EXPECT_EQ(rig.model->blockedReason(), InterpreterBlock::virtualMicMissing);
    EXPECT_FALSE(rig.model->isEnabled());
  }
}

// Every input of a property the views read announces the property's new value.
TEST(InterpreterModel, EachInputNotifiesItsProperties) {
  // setUp prepares the state, change alters one input, and the named property must then have the
  // given value with its signal sent. A property without a block reads as an empty string.
  const struct {
    const char* name;
    std::function<void(Rig&)> setUp;
    std::function<void(Rig&)> change;
    const char* property;
    QVariant value;
    const char* signal;
  } cases[] = {
      {"a valid pair chosen", [](Rig& r) { r.setPair(SourceLanguage::automatic(), "en"); },
       [](Rig& r) { r.setPair(SourceLanguage::specific("en"), "vi"); }, "blockedReason", QString(),
       "settingsChanged"},
      {"the same language on both sides",
       {},
       [](Rig& r) { r.setPair(SourceLanguage::specific("en"), "en"); },
       "blockedReason",
       QStringLiteral("invalidPair"),
       "settingsChanged"},
      {"both directions off",
       {},
       [](Rig& r) {
         r.desktop.update([](DesktopSettings& d) {
           d.interpreterReadsMine = false;
           d.interpreterReadsTheirs = false;
         });
       },
       "blockedReason",
       QStringLiteral("noDirection"),
       "settingsChanged"},
      {"the virtual microphone removed",
       {},
       [](Rig& r) {
         // The model does not watch the driver itself, so it has to be told through
         // controlInputsChanged; the microphone switch works the same way.
         r.driver.current = VirtualMicStateCase::notInstalled;
         r.model->controlInputsChanged();
       },
       "blockedReason",
       QStringLiteral("virtualMicMissing"),
       "settingsChanged"},
      {"system audio denied",
       {},
       [](Rig& r) {
         r.permission = SystemAudioPermission::denied;
         // The permission callback sends no signal of its own; the write to the store is what
         // makes the model announce the new block.
         r.desktop.update([](DesktopSettings& d) {
           d.lastSystemAudioPermission = SystemAudioPermission::denied;
         });
       },
       "blockedReason",
       QStringLiteral("systemAudioDenied"),
       "settingsChanged"},
      {"the microphone switched on",
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterReadsMine = true; }); },
       [](Rig& r) {
         r.micOn = true;
         r.model->controlInputsChanged();
       },
       "showsMicNote", false, "settingsChanged"},
      {"reading mine switched off",
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterReadsMine = true; }); },
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterReadsMine = false; }); },
       "showsMicNote", false, "settingsChanged"},
      {"the mode switched off",
       {},
       [](Rig& r) { r.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = false; }); },
       "isEnabled",
       false,
       "settingsChanged"},
      {"the original's level",
       {},
       [](Rig& r) {
         r.desktop.update([](DesktopSettings& d) {
           d.interpreterOriginalLevel = InterpreterOriginalLevel::muted;
         });
       },
       "originalLevel",
       QStringLiteral("muted"),
       "settingsChanged"},
      {"the session no longer live while speaking to them",
       [](Rig& r) {
         // The held play keeps the route speaking, so the chip can vanish only because the session
         // is no longer live.
         r.output->hold = true;
         r.commit(QString::fromUtf8("Chào bạn."), "vi");
         r.settle();
         ASSERT_TRUE(r.model->routeChipVisible());
       },
       [](Rig& r) {
         r.session.current = SessionState{SessionState::Connecting{}};
         r.model->sessionStateChanged(r.session.current);
       },
       "routeChipVisible", false, "speakingRoutesChanged"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    if (c.setUp) c.setUp(rig);
    testing::drainEvents();
    // Guards the case itself: if the value were already there, the check after the change would
    // prove nothing.
    ASSERT_NE(rig.model->property(c.property), c.value) << "the case changes nothing";
    // The digit 2 is what Qt's SIGNAL macro puts before a signature, so the signal can be picked
    // by name from the table.
    const QByteArray signal = QByteArray("2") + c.signal + "()";
    QSignalSpy spy(rig.model.get(), signal.constData());
    c.change(rig);
    // One change may send the signal more than once; what counts is that it is sent at all.
    EXPECT_GE(spy.count(), 1);
    EXPECT_EQ(rig.model->property(c.property), c.value);
  }
}

// Notices belong to the running mode: a remote output says nothing while it is off, and asks for
// headphones once it is on. Each language of the pair without a voice gets a notice of its own.
TEST(InterpreterModel, NoticesFollowOutputVoicesAndTheVirtualMicrophone) {
  Rig rig;
  rig.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = false; });
  rig.model->outputKindChanged(OutputKind::remote);
  EXPECT_TRUE(rig.model->notices().empty());
  rig.synthesizer.voices = {};
  rig.run(rig.model->start());
  EXPECT_EQ(rig.model->noticeTexts(),
            (QStringList{"headphones", "missingVoice:en", "missingVoice:vi"}));
  rig.synthesizer.voices = {"en", "vi"};
  rig.model->outputKindChanged(OutputKind::local);
  rig.model->virtualMicAvailabilityChanged(false);
  EXPECT_EQ(rig.model->noticeTexts(), (QStringList{"virtualMicGone"}));
  rig.model->virtualMicAvailabilityChanged(true);
  EXPECT_TRUE(rig.model->notices().empty());
  rig.model->virtualMicAvailabilityChanged(false);
  // The virtual microphone is still gone here, so it is the stop that clears the notice.
  rig.run(rig.model->stop());
  EXPECT_TRUE(rig.model->notices().empty());
}

TEST(InterpreterModel, StartFromOffSkipsTheLineBeingSpoken) {
  Rig rig;
  rig.desktop.update([](DesktopSettings& d) { d.interpreterEnabled = false; });
  const QUuid line = QUuid::createUuid();
  // Arrives while the mode is off. The model still remembers the line, so that start() does not
  // read out a sentence already under way.
  rig.model->liveTranslation(LiveTranslation(line, "Already said. ", "en"));
  rig.run(rig.model->start());
  rig.model->liveTranslation(LiveTranslation(line, "Already said. ", "en"));
  rig.settle();
  EXPECT_TRUE(rig.output->taken().filter("play").isEmpty());
  // A new id is a new line and is read. The trailing space is trimmed before synthesis, which is
  // why the request below ends at the full stop.
  rig.model->liveTranslation(LiveTranslation(QUuid::createUuid(), "A new line. ", "en"));
  rig.settle();
  EXPECT_EQ(rig.synthesizer.requests, (QStringList{"A new line."}));
}

// A toggle less than 300 ms after a closing is swallowed, but it also uses up that closing. So the
// toggle at 290 ms does nothing and the one at 295 ms opens.
TEST(InterpreterModel, PopoverDoesNotReopenWithinThreeTenthsOfASecondOfClosing) {
  Rig rig;
  rig.model->toggleConfig(rig.clock.now());
  EXPECT_TRUE(rig.model->isConfigPresented());
  rig.model->setConfigPresented(false);  // closed by a click outside
  const Instant closed = rig.clock.now();
  rig.model->toggleConfig(closed + 290ms);
  EXPECT_FALSE(rig.model->isConfigPresented());
  rig.model->toggleConfig(closed + 295ms);  // the closing was forgotten
  EXPECT_TRUE(rig.model->isConfigPresented());
  rig.model->setConfigPresented(false);
  // Exactly 300 ms is already late enough to open the popover again.
  rig.model->toggleConfig(rig.clock.now() + 300ms);
  EXPECT_TRUE(rig.model->isConfigPresented());
}

// Becoming active is not enough to forget the denial: the first call comes without a visit to the
// privacy pane and leaves it stored.
TEST(InterpreterModel, ComingBackFromThePrivacyPaneForgetsAStoredDenial) {
  Rig rig;
  rig.desktop.update(
      [](DesktopSettings& d) { d.lastSystemAudioPermission = SystemAudioPermission::denied; });
  rig.model->appBecameActive();
  EXPECT_EQ(rig.desktop.settings().lastSystemAudioPermission, SystemAudioPermission::denied);
  AudioSourceKind opened = AudioSourceKind::microphone;
  // Wraps the function that opens the pane: the wrapper passes the kind on unchanged and notes the
  // visit for the next appBecameActive.
  auto open = rig.model->recordingPrivacyPane([&](AudioSourceKind k) { opened = k; });
  open(AudioSourceKind::systemAudio);
  EXPECT_EQ(opened, AudioSourceKind::systemAudio);
  rig.model->appBecameActive();
  // The stored value goes back to unknown, not to granted, since the visit does not tell what the
  // user chose.
  EXPECT_EQ(rig.desktop.settings().lastSystemAudioPermission, SystemAudioPermission::unknown);
}

}  // namespace
}  // namespace quor
