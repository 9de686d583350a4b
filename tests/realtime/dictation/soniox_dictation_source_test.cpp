// The speech-service dictation source over its private engine, the live speech-service channel
// and the loopback stand-in for the service.

#include "QuorRealtime/dictation/soniox_dictation_source.h"
#include "QuorRealtime/channel/soniox_channel.h"
#include "tests/realtime/engine/engine_fakes.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::ConnectionScript;
using test::FrameToken;
using test::SpeechTestServer;
using testing::drainEvents;
using testing::FakeSource;
using testing::Gate;
using testing::pumpUntil;
using testing::TestTicks;
namespace step = test::step;
using F = DictationFailure;

// Answers each request with the same ticket for the loopback server and keeps the request, so that
// a test can look at the language pair the source asked for.
class ServerCredentials final : public SessionCredentialProviding {
 public:
  // The address is read once, here, so the server has to exist before this object is built.
  explicit ServerCredentials(const SpeechTestServer& server)
      : url_(QUrl(QString::fromStdString(server.url("/transcribe")))) {}
  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest request) override {
    requests.push_back(request);
    co_return SessionCredential{url_, QStringLiteral("ticket"), QStringLiteral("server")};
  }
  std::vector<SessionRequest> requests;

 private:
  QUrl url_;
};

// What one run has delivered so far, in order. A step holds either an event or a failure, and
// ended turns true when the stream has nothing more to give.
struct Reading {
  std::vector<DictationStep> steps;
  bool ended = false;
  std::vector<DictationEvent> events() const {
    std::vector<DictationEvent> out;
    for (const auto& s : steps) {
      if (s) out.push_back(*s);
    }
    return out;
  }
  // Gives the first failure. The result is also empty while the run is still going, so a test for
  // a normal end has to check ended as well.
  std::optional<F> failure() const {
    for (const auto& s : steps) {
      if (!s) return s.error();
    }
    return std::nullopt;
  }
};

// Builds a token of the first speaker in English that lasts 200 ms: a start of 200 gives an end of
// 400.
FrameToken word(std::string text, bool isFinal, std::int64_t start) {
  return {.text = std::move(text),
          .isFinal = isFinal,
          .language = "en",
          .speaker = "1",
          .startMs = start,
          .endMs = start + 200};
}

// Wires the dictation source to the real channel and the loopback server, with a fake audio source
// and a manual clock. The lambdas keep a pointer to the rig, so it must stay where it was built.
struct Rig {
  Rig()
      : credentials(std::make_shared<ServerCredentials>(server)),
        source(std::make_unique<SonioxDictationSource>(
            std::make_shared<SonioxChannel>(
                []() -> QCoro::Task<RealtimeConfig> { co_return RealtimeConfig{}; }),
            [this]() -> QCoro::Task<std::shared_ptr<AudioSource>> {
              // Counted before the gate, so that a test can tell that the making has begun while
              // it is still held. The new source joins the list only once the gate has opened.
              ++made;
              if (auto gate = holdSource) co_await gate->wait();
              auto fresh = std::make_shared<FakeSource>();
              sources.push_back(fresh);
              co_return fresh;
            },
            credentials,
            [this]() -> QCoro::Task<void> {
              ++deactivations;
              co_return;
            },
            ticks.factory(), LiveSessionEngine::sleepOn(clock), clock)) {}
  ~Rig() {
    // The client side goes first, since the loop below waits for the server to see its connections
    // end. With no connections that wait is over at once.
    readers.clear();
    source.reset();
    pumpUntil([&] {
      for (const auto& record : server.connections()) {
        if (!record.ended) return false;
      }
      return true;
    });
    // The server counts a connection ended on its side; the client's transport delivers its own
    // close a moment later, and its reader must see it before the test's event loop goes.
    pumpUntil([] { return false; }, std::chrono::milliseconds(200));
    drainEvents();
  }

  // Starts a run and a task that reads it to the end. The task and the test share the Reading, so
  // it can be checked while events are still coming in.
  std::shared_ptr<Reading> start(const QString& locale = QStringLiteral("en-US")) {
    auto reading = std::make_shared<Reading>();
    auto stream = std::make_shared<DictationStream>(source->start(locale));
    readers.push_back(
        TaskHandle::start([stream, reading](CancellationToken token) -> QCoro::Task<void> {
          while (auto step = co_await stream->next(token)) reading->steps.push_back(*step);
          reading->ended = true;
        }));
    return reading;
  }
  void stop() {
    // The stop runs as a task of its own while this thread pumps the event loop, which a plain
    // blocking wait would hold up. A failed ASSERT leaves only this helper, so the test body goes
    // on after it.
    auto stopping = TaskHandle::start([this](CancellationToken) -> QCoro::Task<void> {
      auto s = source->stop();
      co_await std::move(s);
    });
    ASSERT_TRUE(pumpUntil([&] { return stopping.isFinished(); }));
  }
  // Searches the whole reading, so it also holds when ready arrived earlier and other events have
  // followed.
  bool readyIn(const Reading& reading) {
    return pumpUntil([&] {
      const auto events = reading.events();
      return std::find(events.begin(), events.end(), DictationEvent::ready()) != events.end();
    });
  }
  // The newest partial or final text.
  std::optional<QString> lastText(const Reading& reading) const {
    std::optional<QString> last;
    for (const auto& event : reading.events()) {
      // Events without text, such as ready, leave the last text as it is.
      if (auto text = event.text()) last = text;
    }
    return last;
  }

  // Members are built in this order, whatever the constructor's list says. The credentials read
  // the server's address, and the source uses the clock, the ticks and the credentials, so those
  // have to stand above it.
  SpeechTestServer server;
  ManualClock clock;
  TestTicks ticks;
  std::shared_ptr<ServerCredentials> credentials;
  int made = 0;
  int deactivations = 0;
  // Null means the audio source is made without waiting. A test that wants the delay sets it
  // before start().
  std::shared_ptr<Gate> holdSource;
  std::vector<std::shared_ptr<FakeSource>> sources;
  std::unique_ptr<SonioxDictationSource> source;
  std::vector<TaskHandle> readers;
};

TEST(SonioxDictationSource, RequestFollowsTheLocale) {
  struct Row {
    const char* locale;
    const char* target;
  };
  // The match on the language is case-sensitive: "vi" and "vi-VN" give vi, while "VI" falls back
  // to en, as do "de" and the empty locale.
  for (const Row& row : {Row{"vi", "vi"}, Row{"vi-VN", "vi"}, Row{"VI", "en"}, Row{"en-US", "en"},
                         Row{"de", "en"}, Row{"", "en"}}) {
    const auto request = SonioxDictationSource::request(QString::fromLatin1(row.locale));
    EXPECT_EQ(request.pair(), (LanguagePair{SourceLanguage::automatic(),
                                            LanguageCode(QString::fromLatin1(row.target))}))
        << row.locale;
    EXPECT_EQ(request.mode(), TranslationMode::subtitles);
    EXPECT_EQ(request.context(), std::nullopt);
  }
  const auto policy = SonioxDictationSource::policy();
  EXPECT_FALSE(policy.stopCaptureOnPause);
  EXPECT_EQ(policy.idleTimeout, 120s);
  // 17400 s is 4 hours and 50 minutes.
  EXPECT_EQ(policy.rotateAfter, 17400s);
}

TEST(SonioxDictationSource, TurnsTheServicesTextIntoPartialsAndStops) {
  Rig rig;
  ConnectionScript script;
  // The one awaited message is the start message, so the text is sent without waiting for audio.
  script.steps = {
      step::AwaitMessages{1},
      // A line still being spoken, with spaces around it, reported twice.
      step::SendText{test::tokenFrame({word("  hello", false, 0), word(" there  ", false, 200)})},
      step::SendText{test::tokenFrame({word("  hello", false, 0), word(" there  ", false, 200)})},
  };
  rig.server.setScript(script);
  auto reading = rig.start();
  ASSERT_TRUE(rig.readyIn(*reading));
  ASSERT_EQ(rig.sources.size(), 1u);
  rig.sources[0]->chunk('a');
  ASSERT_TRUE(pumpUntil([&] { return rig.lastText(*reading).has_value(); }));
  // Handles what is already queued before the events are counted, so that a second partial from
  // the repeated frame would show up.
  drainEvents();
  // The two tokens join to "  hello there  ". The outer spaces are dropped and the one between the
  // words stays.
  EXPECT_EQ(rig.lastText(*reading), QStringLiteral("hello there"));
  const auto events = reading->events();
  // Two equal frames must give one partial, and one run gives ready once.
  EXPECT_EQ(std::count(events.begin(), events.end(), DictationEvent::ready()), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(),
                       DictationEvent::partial(QStringLiteral("hello there"))),
            1);
  EXPECT_EQ(rig.credentials->requests.at(0).pair().target, LanguageCode(u"en"_qs));

  rig.stop();
  EXPECT_TRUE(pumpUntil([&] { return reading->ended; }));
  EXPECT_EQ(reading->failure(), std::nullopt);
  // Stopping ends without a final event; the last partial holds the text.
  EXPECT_FALSE(std::holds_alternative<DictationEvent::Final>(reading->events().back().value));
  EXPECT_GE(rig.deactivations, 1);
}

TEST(SonioxDictationSource, JoinsCommittedTextWithTheLiveLine) {
  Rig rig;
  ConnectionScript script;
  // Each frame answers one chunk of ours (the first message is the start message).
  script.steps = {
      step::AwaitMessages{2}, step::SendText{test::tokenFrame({word("Good morning.", true, 0)})},
      step::AwaitMessages{3}, step::SendText{test::tokenFrame({word(" again", false, 400)})}};
  rig.server.setScript(script);
  auto reading = rig.start();
  ASSERT_TRUE(rig.readyIn(*reading));
  rig.sources[0]->chunk('a');
  // The second chunk has to wait for this text. Sent earlier, it could let both frames arrive
  // before the committed text was seen on its own.
  ASSERT_TRUE(pumpUntil([&] { return rig.lastText(*reading) == u"Good morning."_qs; }));
  rig.sources[0]->chunk('b');
  // The committed sentence stays in front of the live line. A partial with just the new word would
  // make the text of the dictation shrink.
  ASSERT_TRUE(pumpUntil([&] { return rig.lastText(*reading) == u"Good morning. again"_qs; }))
      << rig.lastText(*reading).value_or(u"-"_qs).toStdString();
}

TEST(SonioxDictationSource, ALostServiceEndsWithNetworkEvenAfterText) {
  Rig rig;
  ConnectionScript script;
  // The connection drops only after a second message, the first chunk, so that the text can go out
  // before the loss.
  script.steps = {step::AwaitMessages{1},
                  step::SendText{test::tokenFrame({word("words", false, 0)})},
                  step::AwaitMessages{2}, step::Drop{}};
  rig.server.setScript(script);
  auto reading = rig.start();
  ASSERT_TRUE(rig.readyIn(*reading));
  rig.sources[0]->chunk('a');
  ASSERT_TRUE(pumpUntil([&] { return rig.lastText(*reading).has_value(); }));
  rig.sources[0]->chunk('b');
  ASSERT_TRUE(pumpUntil([&] { return reading->ended; }));
  // A lost connection ends the run with a failure instead of a new attempt, and the text delivered
  // before it stays in the reading.
  EXPECT_EQ(reading->failure(), F::network);
  EXPECT_EQ(rig.lastText(*reading), QStringLiteral("words"));
}

TEST(SonioxDictationSource, AStopWhileTheAudioSourceIsMadeNeverStartsIt) {
  Rig rig;
  rig.holdSource = std::make_shared<Gate>();
  auto reading = rig.start();
  // From here the factory has been called and is waiting at the gate, so the stop below falls in
  // the middle of the making.
  ASSERT_TRUE(pumpUntil([&] { return rig.made == 1; }));
  rig.stop();
  EXPECT_TRUE(pumpUntil([&] { return reading->ended; }));
  EXPECT_EQ(reading->failure(), std::nullopt);
  // Lets the factory finish after the run is over. One source in the list proves that it did, and
  // zero starts prove that the late source was left alone.
  rig.holdSource->open();
  drainEvents();
  ASSERT_EQ(rig.sources.size(), 1u);
  EXPECT_EQ(rig.sources[0]->starts, 0);
  EXPECT_EQ(rig.server.connectionCount(), 0u);
}

TEST(SonioxDictationSource, ASecondStartEndsTheFirstRunNormally) {
  Rig rig;
  auto first = rig.start();
  ASSERT_TRUE(rig.readyIn(*first));
  auto second = rig.start();
  ASSERT_TRUE(pumpUntil([&] { return first->ended; }));
  // Being replaced is no failure: the first reader sees its stream end just as after a stop.
  EXPECT_EQ(first->failure(), std::nullopt);
  ASSERT_TRUE(rig.readyIn(*second));
  // Each run asks the factory for an audio source of its own.
  EXPECT_EQ(rig.made, 2);
  // The reader going away ends the current run too.
  rig.readers.back().cancel();
  // The last source in the list belongs to the second run, the one whose reader was cancelled.
  ASSERT_TRUE(pumpUntil([&] { return rig.sources.back()->stops >= 1; }));
}

}  // namespace
}  // namespace quor
