// The dictation model over scripted sources on a manual clock: its timers, its endings, the
// fallback to the speech service and the draft it types into.

#include "QuorFeatures/dictation/dictation_model.h"
#include "QuorFeatures/settings/models/settings_store.h"
#include "core/async/clock.h"
#include "tests/features/settings/settings_test_support.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::pumpUntil;
using F = DictationFailure;
using Route = DictationModel::Route;

// A source whose runs the test scripts.
class ScriptedSource final : public DictationSource {
 public:
  // The model gets the reading end and the test keeps the writing end, so a run goes on until the
  // test or stop() finishes it. Each call adds one entry to runs and to locales, so their sizes
  // count the starts.
  DictationStream start(const QString& locale) override {
    auto [stream, continuation] = DictationStream::make();
    runs.push_back(continuation);
    locales.push_back(locale);
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(stream);
  }
  // With hold set, the call is counted and then stays suspended until release(), which lets a test
  // look at the model while it is still ending. The run's stream is finished only after that wait.
  QCoro::Task<void> stop() override {
    ++stops;
    if (hold) {
      auto [stream, continuation] = AsyncStream<std::monostate>::make();
      held.push_back(continuation);
      // No value is ever sent here; next() returns once release() finishes the stream.
      co_await stream.next();
    }
    // stop() may come before any start(), and back() on an empty vector would be undefined.
    if (!runs.empty()) runs.back().finish();
  }

  // Needs a started run, since it writes to the newest one. Draining lets the model handle the
  // event before the test's next line.
  void send(DictationEvent event) {
    runs.back().yield(std::move(event));
    drainEvents();
  }
  // The error goes in ahead of the finish, because a stream that merely finishes counts as an end
  // by silence.
  void fail(F failure) {
    runs.back().yield(std::unexpected(failure));
    runs.back().finish();
    drainEvents();
  }
  // hold is cleared first, so a stop() reached while draining does not suspend again.
  void release() {
    hold = false;
    for (auto& h : held) h.finish();
    held.clear();
    drainEvents();
  }

  // One continuation per start, the newest at the back; finished runs keep their place.
  std::vector<DictationStream::Continuation> runs;
  std::vector<QString> locales;
  int stops = 0;
  bool hold = false;
  std::vector<AsyncStream<std::monostate>::Continuation> held;
};

// The model holds on to the sources, the settings, the clock and the variables below, so it is
// declared last and built after all of them.
struct Rig {
  // No value means the user was never asked; true lets the fallback go to the service without a
  // question.
  explicit Rig(std::optional<bool> consent = std::nullopt) {
    settings.update([&](AppSettings& s) { s.aiProcessingConsentStored = consent; });
    model = std::make_unique<DictationModel>(
        apple, soniox, settings, [this] { return sessionRunning; },
        [] { return QStringLiteral("en-US"); }, AssistantClock::over(clock),
        [this](const QString& line) { log.push_back(line); });
    // The model reads and writes the draft only through these two callbacks; writes counts the
    // second, so a test can tell a skipped write from one with the same text.
    model->attach({[this] { return draft; },
                   [this](const QString& text) {
                     draft = text;
                     ++writes;
                   }});
  }
  // The model goes first, then the loop is drained, so whatever it left queued runs while the
  // other members still exist.
  ~Rig() {
    model.reset();
    drainEvents();
  }

  // Toggles; the run settles once the source reports (ready, text, end or failure).
  TaskHandle toggle() {
    auto handle = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto toggling = model->toggle();
      co_await std::move(toggling);
    });
    drainEvents();
    return handle;
  }
  // The toggle stays pending until the source reports, so ready is sent between starting it and
  // waiting for it. A failed ASSERT here leaves this helper, not the test that called it.
  void startListening() {
    auto toggling = toggle();
    apple->send(DictationEvent::ready());
    ASSERT_TRUE(pumpUntil([&] { return toggling.isFinished(); }));
  }
  // Timers that come due on the manual clock have run by the time this returns.
  void advance(Duration d) {
    clock.advance(d);
    drainEvents();
  }
  bool logged(const QString& line) const {
    return std::find(log.begin(), log.end(), line) != log.end();
  }

  // Must stand above settings, which is built from it.
  testing::TempDefaults defaults;
  SettingsStore settings{*defaults.defaults, QString::fromLatin1(SettingsStore::kDefaultsKey),
                         QStringLiteral("macos"), QStringList{QStringLiteral("en")}};
  ManualClock clock;
  std::shared_ptr<ScriptedSource> apple = std::make_shared<ScriptedSource>();
  std::shared_ptr<ScriptedSource> soniox = std::make_shared<ScriptedSource>();
  bool sessionRunning = false;
  QString draft;
  int writes = 0;
  std::vector<QString> log;
  std::unique_ptr<DictationModel> model;
};

// The spoken text is joined with one space, unless the draft is empty or already ends in a space
// or line break. The result is capped at 32000 characters.
TEST(DictationModel, Compose) {
  EXPECT_EQ(DictationModel::compose({}, u"hello"_qs), u"hello"_qs);
  EXPECT_EQ(DictationModel::compose(u"Hi "_qs, u"there"_qs), u"Hi there"_qs);
  EXPECT_EQ(DictationModel::compose(u"Hi\n"_qs, u"there"_qs), u"Hi\nthere"_qs);
  EXPECT_EQ(DictationModel::compose(u"Hi"_qs, u"there"_qs), u"Hi there"_qs);
  // 31999 letters and the joining space make 32000, so nothing of the spoken word fits and the
  // space is left at the end.
  const QString long31999(31999, u'a');
  const QString composed = DictationModel::compose(long31999, u"hello"_qs);
  EXPECT_EQ(composed.size(), 32000);
  EXPECT_EQ(composed, long31999 + u" "_qs);
  // Characters, not UTF-16 units: an emoji of two units counts once and is never cut in half.
  QString emojis;
  // The four bytes are one emoji in UTF-8 and two units in a QString. 31999 of them are 63998
  // units, yet there is still room for exactly one more character.
  for (int i = 0; i < 31999; ++i) emojis += QString::fromUtf8("\xF0\x9F\x98\x80");
  const QString capped = DictationModel::compose(emojis, u"xy"_qs);
  EXPECT_EQ(capped, emojis + u" "_qs);
}

// The refusal is immediate: the toggle finishes without any event from a source, and no run is
// started.
TEST(DictationModel, ALiveSessionHoldsTheMicrophone) {
  Rig rig;
  rig.sessionRunning = true;
  EXPECT_TRUE(rig.model->isMicBusy());
  auto toggling = rig.toggle();
  EXPECT_TRUE(toggling.isFinished());
  EXPECT_EQ(rig.model->failure(), F::micBusy);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.apple->runs.empty());
}

// The limit is exact: at 7999 ms the run still listens, and the next millisecond makes 8000 and
// ends it.
TEST(DictationModel, NothingHeardFor8SecondsEndsWithNoSpeech) {
  Rig rig;
  rig.startListening();
  EXPECT_TRUE(rig.model->isListening());
  EXPECT_EQ(rig.model->route(), Route::apple);
  EXPECT_TRUE(rig.logged(u"dictation.start apple"_qs));
  EXPECT_EQ(rig.apple->locales.at(0), u"en-US"_qs);
  rig.advance(7999ms);
  EXPECT_TRUE(rig.model->isListening());
  rig.advance(1ms);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_EQ(rig.model->failure(), F::noSpeech);
  EXPECT_TRUE(rig.logged(u"dictation.end noSpeech"_qs));
  EXPECT_EQ(rig.apple->stops, 1);
}

// Silence means 2 s without new text: 1500, 499 and 1 ms add up to 2000 from the first partial.
// Partials are trimmed, so " hello " and "hello" are the same text and the second one neither
// writes nor restarts the timer.
TEST(DictationModel, TextThatStopsChangingEndsWithSilence) {
  Rig rig;
  rig.draft = u"Note:"_qs;
  rig.startListening();
  rig.apple->send(DictationEvent::partial(u" hello "_qs));
  EXPECT_EQ(rig.draft, u"Note: hello"_qs);
  rig.advance(1500ms);
  // The same text again does not restart the silence timer.
  rig.apple->send(DictationEvent::partial(u"hello"_qs));
  EXPECT_EQ(rig.writes, 1);
  rig.advance(499ms);
  EXPECT_TRUE(rig.model->isListening());
  rig.advance(1ms);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_EQ(rig.model->failure(), std::nullopt);
  EXPECT_TRUE(rig.logged(u"dictation.end silence"_qs));
  EXPECT_EQ(rig.draft, u"Note: hello"_qs);
}

// A different word each second keeps the silence timer from running out, so only the total length
// can end the run. The loop covers 59 s and the advance after it brings the sixtieth.
TEST(DictationModel, ARunThatKeepsTalkingEndsAfter60Seconds) {
  Rig rig;
  rig.startListening();
  for (int second = 1; second < 60; ++second) {
    rig.advance(1s);
    rig.apple->send(DictationEvent::partial(QStringLiteral("word %1").arg(second)));
    ASSERT_TRUE(rig.model->isListening()) << second;
  }
  rig.advance(1s);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.logged(u"dictation.end maxDuration"_qs));
}

// With consent stored, a failure on the device before any text moves the same dictation over to
// the service. The model keeps listening throughout, and the new text still joins the original
// draft.
TEST(DictationModel, FallsBackToTheServiceWithConsent) {
  Rig rig(true);
  rig.draft = u"Ask"_qs;
  rig.startListening();
  rig.apple->fail(F::unavailable);
  EXPECT_EQ(rig.apple->stops, 1);
  ASSERT_EQ(rig.soniox->runs.size(), 1u);
  EXPECT_TRUE(rig.logged(u"dictation.start soniox"_qs));
  EXPECT_EQ(rig.model->route(), Route::soniox);
  EXPECT_TRUE(rig.model->isListening());
  rig.soniox->send(DictationEvent::ready());
  rig.soniox->send(DictationEvent::partial(u"the way"_qs));
  EXPECT_EQ(rig.draft, u"Ask the way"_qs);
  // A failure on the service always ends: no second fallback.
  rig.soniox->fail(F::network);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_EQ(rig.model->failure(), F::network);
  EXPECT_TRUE(rig.logged(u"dictation.end failed"_qs));
}

// Without a stored answer the run ends and the model asks instead of starting the service. A yes
// is stored and starts the service run directly, with no second toggle.
TEST(DictationModel, AsksForConsentBeforeTheService) {
  Rig rig;
  rig.startListening();
  rig.apple->fail(F::network);
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.model->needsAudioConsent());
  EXPECT_TRUE(rig.soniox->runs.empty());
  auto answering = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    auto a = rig.model->audioConsentAnswered(true);
    co_await std::move(a);
  });
  drainEvents();
  EXPECT_EQ(rig.settings.settings().aiProcessingConsentStored, true);
  EXPECT_FALSE(rig.model->needsAudioConsent());
  ASSERT_EQ(rig.soniox->runs.size(), 1u);
  EXPECT_TRUE(rig.model->isListening());
}

// A new dictation withdraws the question, so a late yes neither starts the service nor gets
// stored.
TEST(DictationModel, AConsentAfterANewDictationStartsNothing) {
  Rig rig;
  rig.startListening();
  rig.apple->fail(F::failed);
  ASSERT_TRUE(rig.model->needsAudioConsent());
  rig.startListening();  // a new dictation on the device
  EXPECT_FALSE(rig.model->needsAudioConsent());
  auto answering = TaskHandle::start([&](CancellationToken) -> QCoro::Task<void> {
    auto a = rig.model->audioConsentAnswered(true);
    co_await std::move(a);
  });
  drainEvents();
  EXPECT_TRUE(rig.soniox->runs.empty());
  EXPECT_NE(rig.settings.settings().aiProcessingConsentStored, true);
}

TEST(DictationModel, FailuresEndByTheRule) {
  struct Row {
    F failure;
    // Whether some text arrived before the failure, which changes the outcome: noSpeech then ends
    // as plain silence with nothing shown, and unavailable is shown as failed instead of falling
    // back.
    bool afterText;
    std::optional<F> shown;
    QString logged;
  };
  const Row rows[] = {
      {F::micDenied, false, F::micDenied, u"dictation.end failed"_qs},
      {F::speechDenied, false, F::speechDenied, u"dictation.end failed"_qs},
      {F::noSpeech, false, F::noSpeech, u"dictation.end noSpeechReported"_qs},
      {F::noSpeech, true, std::nullopt, u"dictation.end silence"_qs},
      {F::unavailable, true, F::failed, u"dictation.end failed"_qs},
  };
  for (const Row& row : rows) {
    // Consent is given, so an empty service run list shows that the rule kept the service out, not
    // a missing answer.
    Rig rig(true);
    rig.startListening();
    if (row.afterText) rig.apple->send(DictationEvent::partial(u"some"_qs));
    rig.apple->fail(row.failure);
    EXPECT_FALSE(rig.model->isListening()) << toString(row.failure).toStdString();
    EXPECT_EQ(rig.model->failure(), row.shown) << toString(row.failure).toStdString();
    EXPECT_TRUE(rig.logged(row.logged)) << toString(row.failure).toStdString();
    EXPECT_TRUE(rig.soniox->runs.empty());
  }
  // A stream that just ends is an end by silence.
  Rig rig;
  rig.startListening();
  rig.apple->runs.back().finish();
  drainEvents();
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.logged(u"dictation.end silence"_qs));
}

// draftChanged tells the user's edit from the model's own write by comparing texts. Once the edit
// has ended the run, a late partial must not overwrite what the user typed.
TEST(DictationModel, TheUsersEditEndsDictationAndIsKept) {
  Rig rig;
  rig.startListening();
  rig.apple->send(DictationEvent::partial(u"hello"_qs));
  // The model's own write, echoed back, changes nothing.
  rig.model->draftChanged(rig.draft);
  EXPECT_TRUE(rig.model->isListening());
  rig.draft = u"hello, mine"_qs;
  rig.model->draftChanged(rig.draft);
  drainEvents();
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.logged(u"dictation.end edited"_qs));
  rig.apple->send(DictationEvent::partial(u"hello world"_qs));
  EXPECT_EQ(rig.draft, u"hello, mine"_qs);
}

TEST(DictationModel, ATapStopsAndAToggleWhileEndingDoesNothing) {
  Rig rig;
  rig.startListening();
  // Keeps the source's stop() suspended, so the first toggle is still ending when the second one
  // comes.
  rig.apple->hold = true;
  auto tapping = rig.toggle();
  EXPECT_FALSE(rig.model->isListening());
  EXPECT_TRUE(rig.logged(u"dictation.end tap"_qs));
  // Returns at once and starts no run; a new dictation becomes possible only when the first ending
  // is through.
  auto again = rig.toggle();
  EXPECT_TRUE(again.isFinished());
  EXPECT_EQ(rig.apple->runs.size(), 1u);
  rig.apple->release();
  ASSERT_TRUE(pumpUntil([&] { return tapping.isFinished(); }));
  rig.startListening();
  EXPECT_EQ(rig.apple->runs.size(), 2u);
}

}  // namespace
}  // namespace quor
