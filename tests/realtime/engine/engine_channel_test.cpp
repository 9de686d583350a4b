// The engine with the live speech-service channel, against a loopback stand-in for the service.

#include "QuorRealtime/channel/soniox_channel.h"
#include "QuorRealtime/engine/live_session_engine.h"
#include "core/async/clock.h"
#include "tests/realtime/engine/engine_fakes.h"
#include "tests/support/event_loop.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>

namespace quor {
namespace {

using namespace std::chrono_literals;
using test::ConnectionScript;
using test::SpeechTestServer;
using testing::drainEvents;
using testing::FakeSource;
using testing::TestTicks;
using testing::UpdateLog;
namespace step = test::step;
using S = SessionState;

// Waits on real time: the service answers from its own thread.
template <typename Predicate>
bool pumpFor(Predicate done, std::chrono::milliseconds atMost = 10s) {
  // WaitForMoreEvents sleeps until an event arrives, and a change made on the server's thread need
  // not send one. The timer wakes the loop every 5 ms, so that the condition and the time limit
  // are looked at again.
  QTimer heartbeat;
  heartbeat.start(5);
  const auto limit = std::chrono::steady_clock::now() + atMost;
  while (!done() && std::chrono::steady_clock::now() < limit) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  }
  // Asked once more, so a condition that came true during the last round still counts. The
  // predicate runs many times and must not change anything.
  return done();
}

// Hands out a new ticket for the test server on every call.
class ServerCredentials final : public SessionCredentialProviding {
 public:
  explicit ServerCredentials(const SpeechTestServer& server)
      : url_(QUrl(QString::fromStdString(server.url("/transcribe")))) {}

  std::atomic<int> issued{0};

  QCoro::Task<std::expected<SessionCredential, CredentialError>> credential(
      SessionRequest) override {
    // The ticket and the server id share one number: the first call gives ticket-1 and server-1. A
    // test can so tell which credential a connection used.
    const int number = ++issued;
    co_return SessionCredential{url_, QStringLiteral("ticket-%1").arg(number),
                                QStringLiteral("server-%1").arg(number)};
  }

 private:
  QUrl url_;
};

RealtimeConfigProvider fixedConfig() {
  return []() -> QCoro::Task<RealtimeConfig> { co_return RealtimeConfig{}; };
}

// Reads the ticket from the start message of a connection. The result is empty when there is no
// start message, when it isn't a JSON object or when it has no api_key.
std::string ticketOf(const test::ConnectionRecord& record) {
  auto start = record.startMessage();
  if (!start) return {};
  // The last argument turns exceptions off: text that doesn't parse gives a discarded value, which
  // the is_object() check below then rejects.
  auto json = nlohmann::json::parse(*start, nullptr, false);
  if (!json.is_object() || !json.contains("api_key")) return {};
  return json["api_key"].get<std::string>();
}

// The engine over the real channel, with a fake audio source and manual time. The server runs on
// real time, so tests move the engine's timers by hand but wait for the service with pumpFor.
struct LiveRig {
  explicit LiveRig(SessionPolicy policy = SessionPolicy::desktop())
      : credentials(std::make_shared<ServerCredentials>(server)),
        engine(std::make_unique<LiveSessionEngine>(std::make_shared<SonioxChannel>(fixedConfig()),
                                                   policy, ticks.factory(),
                                                   LiveSessionEngine::sleepOn(clock), clock)),
        log(std::make_unique<UpdateLog>(engine->updates())) {}
  // The sockets' own threads report their end to this thread: let them finish and handle what
  // they sent before the next test.
  ~LiveRig() {
    // The log follows the engine's updates and goes before it. The engine goes before the wait,
    // which needs the server to see the connections end.
    log.reset();
    engine.reset();
    pumpFor([&] {
      for (const auto& record : server.connections()) {
        if (!record.ended) return false;
      }
      return true;
    });
    drainEvents();
  }

  void start() {
    engine->start(SessionRequest(LanguagePair{SourceLanguage::specific("en"), LanguageCode("vi")},
                                 TranslationMode::conversation),
                  source, credentials);
  }
  // Compares with the newest state only; one that came and went between two looks is not noticed.
  bool waitForState(const SessionState& state) {
    return pumpFor([&] { return log->lastState() == state; });
  }
  // Pumps our loop while waiting: the engine sends from this thread.
  bool serverGot(std::size_t connection, std::size_t messages) {
    // The count is checked first, because the record can be read only once that connection exists.
    // The number of messages includes the start message: 3 means the start and two more.
    return pumpFor([&] {
      return server.connectionCount() > connection &&
             server.connection(connection).messages.size() >= messages;
    });
  }
  // The clock moves before the tick, so that the engine finds the new time when the tick wakes it.
  // The other way round it would still see the old one.
  void advance(Duration by) {
    clock.advance(by);
    ticks.tick();
  }

  // The engine is built from the server's credentials, the ticks and the clock, and the log from
  // the engine, so this order of members matters.
  SpeechTestServer server;
  ManualClock clock;
  TestTicks ticks;
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  std::shared_ptr<ServerCredentials> credentials;
  std::unique_ptr<LiveSessionEngine> engine;
  std::unique_ptr<UpdateLog> log;
};

// The service's side of a graceful end: wait for the end of audio, then finish and close.
std::vector<test::ServerStep> finishOnEndOfAudio() {
  // The empty text message marks the end of audio. The script stops there until it comes, and the
  // service then finishes and closes with 1000.
  return {step::AwaitText{""}, step::SendText{test::finishedFrame()}, step::Close{1000, ""}};
}

TEST(EngineWithLiveChannel, StreamsFinalizesAndEndsWithTheService) {
  LiveRig rig;
  ConnectionScript script;
  // The sentence goes out as soon as the start message has arrived, ahead of any audio.
  script.steps = {step::AwaitMessages{1}, step::SendText{test::tokenFrame({{.text = "Hello.",
                                                                            .isFinal = true,
                                                                            .language = "en",
                                                                            .speaker = "1",
                                                                            .startMs = 0,
                                                                            .endMs = 400}})}};
  for (auto& s : finishOnEndOfAudio()) script.steps.push_back(s);
  rig.server.setScript(script);

  rig.start();
  ASSERT_TRUE(rig.waitForState({S::Live{}}));
  ASSERT_TRUE(pumpFor([&] { return !rig.log->of<SessionUpdate::Live>().empty(); }));
  rig.source->chunk('a');
  rig.source->chunk('b');
  // The start message and two chunks make three, so the next message is the one the interruption
  // causes.
  ASSERT_TRUE(rig.serverGot(0, 3));

  // An interruption asks the service to finalize what it heard.
  rig.source->push(AudioEvent{AudioEvent::Interrupted{}});
  ASSERT_TRUE(rig.waitForState({S::Paused{PauseReason::interruption}}));
  ASSERT_TRUE(rig.serverGot(0, 4));
  rig.source->push(AudioEvent{AudioEvent::Resumed{}});
  ASSERT_TRUE(rig.waitForState({S::Live{}}));

  rig.engine->stop();
  ASSERT_TRUE(rig.waitForState({S::Ended{EndReason::user}}));
  drainEvents();

  const auto record = rig.server.connection(0);
  EXPECT_EQ(ticketOf(record), "ticket-1");
  // A fake chunk is its letter four times, and the two chunks arrive as separate frames in the
  // order they were pushed.
  EXPECT_EQ(record.audioFrames(), (std::vector<std::string>{"aaaa", "bbbb"}));
  const auto controls = record.controlMessages();
  // Finalize has to come first and the empty end of audio last. Other control messages may come
  // between them, hence at least two.
  ASSERT_GE(controls.size(), 2u);
  EXPECT_EQ(nlohmann::json::parse(controls[0]), nlohmann::json::parse(R"({"type":"finalize"})"));
  EXPECT_EQ(controls.back(), "");
  // The recognised sentence is committed by the end at the latest.
  const auto committed = rig.log->of<SessionUpdate::Committed>();
  ASSERT_FALSE(committed.empty());
  EXPECT_EQ(committed[0].segments.at(0).original.text, QStringLiteral("Hello."));
  // Pausing and resuming stays on the same connection.
  EXPECT_EQ(rig.server.connectionCount(), 1u);
}

TEST(EngineWithLiveChannel, AStopCommitsTheLastSentenceBeforeTheEndAndFlushesTheTailAfterIt) {
  LiveRig rig;
  ConnectionScript script;
  // The service answers the end of audio with its last words, then finishes: one translated
  // sentence and an untranslated tail.
  script.steps = {step::AwaitText{""},
                  step::SendText{test::tokenFrame({{.text = "Goodbye.",
                                                    .isFinal = true,
                                                    .language = "en",
                                                    .speaker = "1",
                                                    .startMs = 0,
                                                    .endMs = 600},
                                                   {.text = "Tạm biệt.",
                                                    .isFinal = true,
                                                    .translationStatus = "translation",
                                                    .language = "vi",
                                                    .speaker = "1"},
                                                   {.text = " And",
                                                    .isFinal = true,
                                                    .language = "en",
                                                    .speaker = "1",
                                                    .startMs = 700,
                                                    .endMs = 900}})},
                  step::SendText{test::finishedFrame()}, step::Close{1000, ""}};
  rig.server.setScript(script);

  rig.start();
  ASSERT_TRUE(rig.waitForState({S::Live{}}));
  rig.source->chunk('a');
  // Makes sure that the start message and the chunk have arrived before the stop.
  ASSERT_TRUE(rig.serverGot(0, 2));
  rig.engine->stop();
  ASSERT_TRUE(rig.waitForState({S::Ended{EndReason::user}}));
  drainEvents();

  const auto& all = rig.log->all();
  // Gives the place in the log of the first commit whose first segment has this text, or the size
  // of the log when there is none.
  const auto at = [&](const QString& text) {
    return std::ranges::find_if(all,
                                [&](const SessionUpdate& u) {
                                  const auto* c = std::get_if<SessionUpdate::Committed>(&u.value);
                                  return c != nullptr && c->segments.at(0).original.text == text;
                                }) -
           all.begin();
  };
  const auto ended =
      std::ranges::find_if(all,
                           [](const SessionUpdate& u) {
                             const auto* s = std::get_if<SessionUpdate::State>(&u.value);
                             return s != nullptr &&
                                    s->state == SessionState{S::Ended{EndReason::user}};
                           }) -
      all.begin();
  const auto sentence = at(QStringLiteral("Goodbye."));
  // The token was " And"; the transcript holds it without the leading space.
  const auto tail = at(QStringLiteral("And"));
  // The sentence the service finished is in the transcript by the end; the pending tail follows
  // at once from the flush.
  EXPECT_LT(sentence, ended);
  EXPECT_EQ(tail, ended + 1);
  // The tail must be the last update. This also catches a missing tail: with 10 updates and the
  // end at place 9, tail would be 10 and pass the check above, but here 10 is not 11.
  EXPECT_EQ(std::ssize(all), tail + 1);
}

TEST(EngineWithLiveChannel, ReconnectsAfterALostStreamWithAFreshTicket) {
  LiveRig rig;
  ConnectionScript lost;
  lost.steps = {step::AwaitMessages{1}, step::Drop{}};
  // The scripts go to the connections in order: the first one is dropped after its start message,
  // the second stays open.
  rig.server.setScripts({lost, ConnectionScript{}});

  rig.start();
  ASSERT_TRUE(rig.waitForState({S::Reconnecting{1}}));
  // The pause before the new attempt sleeps on the manual clock, so the engine stays in
  // Reconnecting until the clock is moved. No tick is needed for it.
  rig.clock.advance(1s);
  ASSERT_TRUE(rig.waitForState({S::Live{}}));
  // Connection 1 is the second one, and its first message is the start message that carries the
  // new ticket.
  ASSERT_TRUE(rig.serverGot(1, 1));
  EXPECT_EQ(ticketOf(rig.server.connection(0)), "ticket-1");
  EXPECT_EQ(ticketOf(rig.server.connection(1)), "ticket-2");
  EXPECT_EQ(rig.log->of<SessionUpdate::ServerSession>().back().id, QStringLiteral("server-2"));

  rig.source->chunk('c');
  ASSERT_TRUE(rig.serverGot(1, 2));
  EXPECT_EQ(rig.server.connection(1).audioFrames(), std::vector<std::string>{"cccc"});
}

TEST(EngineWithLiveChannel, RotatesToANewStreamAndKeepsTheAudioOfTheGap) {
  SessionPolicy policy = SessionPolicy::desktop();
  // Shortened so that one advance of 60 s reaches the rotation.
  policy.rotateAfter = 60s;
  LiveRig rig(policy);
  ConnectionScript first;
  first.steps = finishOnEndOfAudio();
  rig.server.setScripts({first, ConnectionScript{}});

  rig.start();
  ASSERT_TRUE(rig.waitForState({S::Live{}}));
  // The start message has to reach the first stream before it is asked to end.
  ASSERT_TRUE(rig.serverGot(0, 1));
  rig.advance(60s);
  ASSERT_TRUE(rig.waitForState({S::Rotating{}}));
  // Pushed while the engine is between two streams. The engine has to keep this chunk and send it
  // once the new stream is open.
  rig.source->chunk('r');
  ASSERT_TRUE(rig.waitForState({S::Live{}}));
  // The start message and the kept chunk make two.
  ASSERT_TRUE(rig.serverGot(1, 2));

  EXPECT_EQ(rig.server.connectionCount(), 2u);
  EXPECT_EQ(ticketOf(rig.server.connection(1)), "ticket-2");
  EXPECT_EQ(rig.server.connection(1).audioFrames(), std::vector<std::string>{"rrrr"});
  // The chunk must not go to the old stream as well, or its audio would be recognised twice.
  EXPECT_TRUE(rig.server.connection(0).audioFrames().empty());
  drainEvents();
  // Late events from the end of the old stream must not move the engine out of Live.
  EXPECT_EQ(rig.log->lastState(), SessionState{S::Live{}});
}

}  // namespace
}  // namespace quor
