/*
 * Drives an engine through whole sessions and checks what it reports and what it asks of the world
 * around it. A test acts through the engine's calls or through the fakes, pumps the event loop
 * until an expected state or record shows up, then compares the update log with what the fakes
 * wrote down. Time comes from a manual clock and ticks from the test, so back-offs and time limits
 * run out when a test moves time on. Where a test shows that nothing happens, it drains the loop
 * first, because work still queued could change the result.
 */
#include "QuorRealtime/engine/live_session_engine.h"

#include "core/async/clock.h"
#include "tests/realtime/engine/engine_fakes.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <qcoro/qcorotask.h>

#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <thread>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::FakeChannel;
using testing::FakeConnection;
using testing::FakeCredentials;
using testing::FakeSource;
using testing::Gate;
using testing::pumpUntil;
using testing::TestTicks;
using testing::UpdateLog;
using S = SessionState;

SessionState live() { return {S::Live{}}; }
SessionState connecting() { return {S::Connecting{}}; }
SessionState rotating() { return {S::Rotating{}}; }
SessionState paused(PauseReason reason) { return {S::Paused{reason}}; }
SessionState reconnecting(int attempt) { return {S::Reconnecting{attempt}}; }
SessionState ended(EndReason reason) { return {S::Ended{reason}}; }
SessionState failed(SessionFailure failure) { return {S::Failed{failure}}; }

SessionRequest requestFor(const char* target) {
  return SessionRequest(LanguagePair{SourceLanguage::automatic(), LanguageCode(target)},
                        TranslationMode::subtitles);
}

// The same four bytes FakeSource::chunk() makes for this tag, so recorded audio can be traced to
// its chunk.
QByteArray pcm(char tag) { return QByteArray(4, tag); }

// One engine with fakes around it, on a clock that moves only when told.
struct Rig {
  // The engine is built from channel, ticks and clock, and the log from the engine. Members are
  // initialised in the order they are declared, so that order below must stay as it is.
  explicit Rig(SessionPolicy policy = SessionPolicy::desktop())
      : engine(channel, policy, ticks.factory(), LiveSessionEngine::sleepOn(clock), clock),
        log(engine.updates()) {}
  // Runs while all members are still alive, so work already queued ends against a complete rig.
  // drainAtEnd drains once more after the engine and the log are gone.
  ~Rig() { drainEvents(); }

  void start(const char* target = "vi") { engine.start(requestFor(target), source, credentials); }
  bool goLive() {
    start();
    return log.waitForState(live());
  }
  // Moves time on and lets the tick reach the engine.
  void advance(Duration by) {
    // The clock moves before the tick, so whatever the tick makes the engine check sees the new
    // time. Back-offs sleep on the clock itself, which is why the reconnection tests move it
    // without a tick.
    clock.advance(by);
    ticks.tick();
    drainEvents();
  }
  // at() throws if that connection has not opened yet, so wait for it first.
  FakeConnection& connection(std::size_t index) { return *channel->connections.at(index); }

  // Declared first so it goes last: the engine's and the log's cancellations resume their
  // coroutines through the event loop, which must run once more for their frames to end.
  struct DrainAtEnd {
    ~DrainAtEnd() { drainEvents(); }
  } drainAtEnd;
  ManualClock clock;
  TestTicks ticks;
  std::shared_ptr<FakeChannel> channel = std::make_shared<FakeChannel>();
  std::shared_ptr<FakeSource> source = std::make_shared<FakeSource>();
  std::shared_ptr<FakeCredentials> credentials = std::make_shared<FakeCredentials>();
  LiveSessionEngine engine;
  UpdateLog log;
};

TEST(LiveSessionEngine, StartsConnectsAndStreamsAudio) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  // The order counts as much as the content: the session number comes before the first state, and
  // the server's id after live.
  const std::vector<SessionUpdate> opening = {
      SessionUpdate::sessionStarted(1),
      SessionUpdate::state({S::Preparing{}}),
      SessionUpdate::state(connecting()),
      SessionUpdate::state(live()),
      SessionUpdate::serverSession(QStringLiteral("server-1")),
  };
  // Checked first because the range below would run past the end of a shorter log.
  ASSERT_GE(rig.log.all().size(), opening.size());
  EXPECT_EQ(std::vector<SessionUpdate>(rig.log.all().begin(), rig.log.all().begin() + 5), opening);
  EXPECT_EQ(rig.channel->credentials.at(0).ticket, QStringLiteral("ticket-1"));
  EXPECT_EQ(rig.channel->requests.at(0), requestFor("vi"));

  rig.source->chunk('a', 0.25f);
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(0).audio.size() == 1; }));
  EXPECT_EQ(rig.connection(0).audio[0], pcm('a'));
  drainEvents();
  ASSERT_EQ(rig.log.of<SessionUpdate::Level>().size(), 1u);
  EXPECT_EQ(rig.log.of<SessionUpdate::Level>()[0].rms, 0.25f);

  // A second start while the session runs is dropped.
  rig.start();
  drainEvents();
  EXPECT_EQ(rig.log.of<SessionUpdate::SessionStarted>().size(), 1u);
}

// The 35 chunks are tagged from 'A' (index 0) to 'c' (index 34). With room for thirty the oldest
// five go, so slot 0 holds 'F' (index 5) and slot 29 holds 'c' (5 + 29 = 34). The live 'z' follows
// in slot 30, which makes 31 in all.
TEST(LiveSessionEngine, HoldsTheNewestThirtyChunksWhileConnectingAndSendsThemFirst) {
  Rig rig;
  auto gate = std::make_shared<Gate>();
  rig.channel->hold = gate;
  rig.start();
  ASSERT_TRUE(rig.log.waitForState(connecting()));
  for (int i = 0; i < 35; ++i) rig.source->chunk(static_cast<char>('A' + i));
  // Lets the engine take in all 35 chunks while it has no connection. If the gate opened earlier,
  // which chunks are dropped would hang on timing.
  drainEvents();
  gate->open();
  ASSERT_TRUE(rig.log.waitForState(live()));
  rig.source->chunk('z');
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(0).audio.size() == 31; }));
  drainEvents();
  for (int i = 0; i < 30; ++i) {
    EXPECT_EQ(rig.connection(0).audio[i], pcm(static_cast<char>('A' + 5 + i))) << i;
  }
  EXPECT_EQ(rig.connection(0).audio[30], pcm('z'));
  // Levels are throttled on engine time, which stood still.
  EXPECT_EQ(rig.log.of<SessionUpdate::Level>().size(), 1u);
}

TEST(LiveSessionEngine, StopEndsTheAudioAndEndsOnceTheServiceFinishes) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  TranscriptToken hello{QStringLiteral("Hello"), true, TokenKind::original, 0, 400};
  rig.connection(0).tokens({hello});
  // Makes sure the line is pending before stop() comes, since the commit at the end is what this
  // test is after.
  ASSERT_TRUE(pumpUntil([&] { return !rig.log.of<SessionUpdate::Live>().empty(); }));
  EXPECT_EQ(rig.log.of<SessionUpdate::LiveTranslation>().size(), 1u);

  rig.engine.stop();
  ASSERT_TRUE(rig.log.waitForState({S::Stopping{}}));
  EXPECT_EQ(rig.source->stops, 1);
  EXPECT_EQ(rig.connection(0).endAudioCalls, 1);
  // Still open on purpose: the service may have more to deliver until it reports that it has
  // finished.
  EXPECT_FALSE(rig.connection(0).closed);

  rig.connection(0).finish();
  ASSERT_TRUE(rig.log.waitForState(ended(EndReason::user)));
  drainEvents();
  // The pending line is committed by the flush, after the ended state.
  ASSERT_TRUE(rig.log.all().back().is<SessionUpdate::Committed>());
  auto committed = rig.log.of<SessionUpdate::Committed>();
  ASSERT_EQ(committed.size(), 1u);
  EXPECT_EQ(committed[0].segments.at(0).original.text, QStringLiteral("Hello"));

  // The next session on the same engine gets the next number.
  rig.start();
  ASSERT_TRUE(rig.log.waitForState(live()));
  EXPECT_EQ(rig.log.of<SessionUpdate::SessionStarted>().back().number, 2);
  // A new session asks for a credential of its own and does not use the first one again.
  EXPECT_EQ(rig.credentials->asked.size(), 2u);
}

// The connection gives no answer here, so time alone can end the session. After 2 s the engine is
// still stopping; at 2 + 1 = 3 s it has given up and closed the connection itself.
TEST(LiveSessionEngine, StopWithoutAnAnswerDropsTheStreamAfterTheCloseWait) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.engine.stop();
  ASSERT_TRUE(rig.log.waitForState({S::Stopping{}}));
  rig.advance(2s);
  EXPECT_EQ(rig.log.lastState(), SessionState{S::Stopping{}});
  rig.advance(1s);
  ASSERT_TRUE(rig.log.waitForState(ended(EndReason::user)));
  EXPECT_TRUE(rig.connection(0).closed);
}

TEST(LiveSessionEngine, PauseStopsCaptureAndResumeOpensTheSourceAgain) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.engine.pause();
  ASSERT_TRUE(rig.log.waitForState(paused(PauseReason::user)));
  // A pause sends finalize and no end of audio, which is why the same connection can take the
  // chunk after resume().
  EXPECT_EQ(rig.connection(0).controls, std::vector<ControlMessage>{ControlMessage::finalize});
  EXPECT_EQ(rig.source->stops, 1);

  rig.engine.resume();
  ASSERT_TRUE(rig.log.waitForState(live()));
  // The live state alone does not show that start() was called again. A chunk pushed too early
  // would go into the stream that the first stop() finished.
  ASSERT_TRUE(pumpUntil([&] { return rig.source->starts == 2; }));
  rig.source->chunk('r');
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(0).audio.size() == 1; }));
  EXPECT_FALSE(rig.source->startedTwice);
  // Resuming reopens capture without going through connecting again.
  EXPECT_EQ(rig.log.states(),
            (std::vector<SessionState>{
                {S::Preparing{}}, connecting(), live(), paused(PauseReason::user), live()}));
}

TEST(LiveSessionEngine, ALostSourceIsReplacedAndTheSessionGoesOn) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.source->push(AudioEvent{AudioEvent::SourceLost{}});
  ASSERT_TRUE(rig.log.waitForState(paused(PauseReason::sourceLost)));
  EXPECT_EQ(rig.connection(0).controls, std::vector<ControlMessage>{ControlMessage::finalize});

  auto replacement = std::make_shared<FakeSource>();
  rig.engine.replaceSource(replacement);
  // The replacement is enough to go live again, without resume(), because the pause came from the
  // loss and not from the user.
  ASSERT_TRUE(rig.log.waitForState(live()));
  // The lost source is stopped as well, although it reported its loss itself.
  EXPECT_EQ(rig.source->stops, 1);
  EXPECT_EQ(replacement->starts, 1);
  replacement->chunk('n');
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(0).audio.size() == 1; }));
  EXPECT_EQ(rig.connection(0).audio[0], pcm('n'));
}

TEST(LiveSessionEngine, ASourceReplacedDuringAUserPauseStaysClosedUntilResume) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.engine.pause();
  ASSERT_TRUE(rig.log.waitForState(paused(PauseReason::user)));
  auto replacement = std::make_shared<FakeSource>();
  rig.engine.replaceSource(replacement);
  drainEvents();
  EXPECT_EQ(replacement->starts, 0);
  EXPECT_EQ(rig.log.lastState(), paused(PauseReason::user));

  rig.engine.resume();
  ASSERT_TRUE(rig.log.waitForState(live()));
  ASSERT_TRUE(pumpUntil([&] { return replacement->starts == 1; }));
  // Gives a second start() time to show up, in case the replacement and the resume each opened the
  // source.
  drainEvents();
  EXPECT_EQ(replacement->starts, 1);
  EXPECT_FALSE(replacement->startedTwice);
  EXPECT_EQ(rig.source->starts, 1);
}

TEST(LiveSessionEngine, ASourceReplacedOutsideASessionIsOnlyStored) {
  Rig rig;
  auto replacement = std::make_shared<FakeSource>();
  rig.engine.replaceSource(replacement);
  drainEvents();
  EXPECT_EQ(replacement->starts, 0);
  // Without a session the call reports nothing, not even a state.
  EXPECT_TRUE(rig.log.all().empty());
}

TEST(LiveSessionEngine, ALostStreamReconnectsWithAFreshCredential) {
  // next is the fourth state, after preparing, connecting and live. wait is the time that has to
  // pass before the second connection may open.
  struct Case {
    const char* name;
    std::function<void(FakeConnection&)> lose;
    SessionState next;
    Duration wait;
  };
  // A finish nobody asked for and a stream that just ends count as losses like a network failure,
  // with a retry after 1 s. A busy server gets 5 s, and a stream that reached its maximum duration
  // is rotated without a wait.
  const std::vector<Case> cases = {
      {"network", [](FakeConnection& c) { c.closeWith(CloseReason::network); }, reconnecting(1),
       1s},
      {"invalidCredential", [](FakeConnection& c) { c.closeWith(CloseReason::invalidCredential); },
       reconnecting(1), 1s},
      {"finished while live", [](FakeConnection& c) { c.finish(); }, reconnecting(1), 1s},
      {"silent end", [](FakeConnection& c) { c.end(); }, reconnecting(1), 1s},
      {"serverBusy", [](FakeConnection& c) { c.closeWith(CloseReason::serverBusy); },
       reconnecting(1), 5s},
      {"streamMaxDuration", [](FakeConnection& c) { c.closeWith(CloseReason::streamMaxDuration); },
       rotating(), 0s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Rig rig;
    ASSERT_TRUE(rig.goLive());
    c.lose(rig.connection(0));
    // Waits for the number of states and not for c.next itself: a rotation has no wait, so the
    // session may already be past rotating when the test looks.
    ASSERT_TRUE(pumpUntil([&] { return rig.log.states().size() >= 4; }));
    EXPECT_EQ(rig.log.states().at(3), c.next);
    if (c.wait > 0s) {
      // Checks both sides of the limit: after 999 ms (4999 ms for serverBusy) there is still one
      // connection, and the last millisecond lets the second one open.
      rig.clock.advance(c.wait - 1ms);
      drainEvents();
      EXPECT_EQ(rig.channel->connections.size(), 1u);
      rig.clock.advance(1ms);
    }
    ASSERT_TRUE(pumpUntil([&] { return rig.channel->connections.size() == 2; }));
    ASSERT_TRUE(rig.log.waitForState(live()));
    EXPECT_EQ(rig.channel->credentials.at(1).ticket, QStringLiteral("ticket-2"));
    EXPECT_EQ(rig.log.of<SessionUpdate::ServerSession>().back().id, QStringLiteral("server-2"));
    // Whatever the lost connection still has to report arrives now and must not move the new
    // stream out of live.
    drainEvents();
    EXPECT_EQ(rig.log.lastState(), live());
  }
}

TEST(LiveSessionEngine, TheNetworkComingBackCutsTheBackOffShort) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.connection(0).closeWith(CloseReason::network);
  ASSERT_TRUE(rig.log.waitForState(reconnecting(1)));
  rig.engine.networkBecameAvailable();
  ASSERT_TRUE(rig.log.waitForState(live()));
  // The disarmed timer fires nothing.
  rig.clock.advance(1s);
  drainEvents();
  // Two connections and two credentials show that the retry ran once, on the network signal, and
  // not again when the 1 s back-off would have run out.
  EXPECT_EQ(rig.channel->connections.size(), 2u);
  EXPECT_EQ(rig.credentials->asked.size(), 2u);
  EXPECT_EQ(rig.log.lastState(), live());
}

TEST(LiveSessionEngine, AFailedConnectRetriesWithTheBackOffOfItsReason) {
  Rig rig;
  // The first connect fails as busy and is tried again after 5 s. The second fails on the network
  // and is tried again after 2 s, as it is attempt 2. The queue is then empty, so the third
  // connect opens.
  rig.channel->failures = {CloseReason::serverBusy, CloseReason::network};
  rig.start();
  ASSERT_TRUE(rig.log.waitForState(reconnecting(1)));
  rig.clock.advance(5s);
  ASSERT_TRUE(rig.log.waitForState(reconnecting(2)));
  rig.clock.advance(2s);
  ASSERT_TRUE(rig.log.waitForState(live()));
  EXPECT_EQ(rig.credentials->asked.size(), 3u);
  // Each attempt asks for a new credential, so the two failed connects used up ticket-1 and
  // ticket-2.
  EXPECT_EQ(rig.channel->credentials.at(2).ticket, QStringLiteral("ticket-3"));
}

TEST(LiveSessionEngine, ClosesThatEndTheSessionStopEverything) {
  struct Case {
    CloseReason reason;
    SessionState state;
    // The code of the report that goes with a failed session, or nullopt where the session ends
    // without one.
    std::optional<QString> nonFatal;
  };
  const std::vector<Case> cases = {
      {CloseReason::badRequest, failed(SessionFailure::badRequest), QStringLiteral("soniox_400")},
      {CloseReason::serviceUnavailable, failed(SessionFailure::serviceUnavailable),
       QStringLiteral("proxy_upstream_auth")},
      {CloseReason::sessionReplaced, ended(EndReason::continuedElsewhere), std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(toString(c.reason).toStdString());
    Rig rig;
    ASSERT_TRUE(rig.goLive());
    rig.connection(0).closeWith(c.reason);
    ASSERT_TRUE(rig.log.waitForState(c.state));
    // The report comes after the failed state, so a test that looked as soon as that state
    // appeared could miss it.
    drainEvents();
    EXPECT_EQ(rig.source->stops, 1);
    // closeWith() ends the stream but leaves closed false, so this shows that the engine closed
    // its side too.
    EXPECT_TRUE(rig.connection(0).closed);
    const auto reports = rig.log.of<SessionUpdate::NonFatal>();
    if (c.nonFatal) {
      ASSERT_EQ(reports.size(), 1u);
      EXPECT_EQ(reports[0].code, *c.nonFatal);
      EXPECT_TRUE(rig.log.all().back().is<SessionUpdate::NonFatal>());
    } else {
      EXPECT_TRUE(reports.empty());
    }
  }
}

TEST(LiveSessionEngine, StartupFailuresFailTheSession) {
  {
    Rig rig;
    rig.source->refusal = AudioError::permissionDenied();
    rig.start();
    ASSERT_TRUE(rig.log.waitForState(failed(SessionFailure::permission)));
    EXPECT_TRUE(rig.channel->requests.empty());
  }
  {
    Rig rig;
    rig.credentials->failures = {CredentialError::emailNotVerified()};
    rig.start();
    ASSERT_TRUE(rig.log.waitForState(failed(SessionFailure::emailNotVerified)));
    // Capture is already open while the session connects, so a credential failure has to stop it
    // again.
    EXPECT_EQ(rig.source->stops, 1);
    EXPECT_TRUE(rig.channel->requests.empty());
  }
}

TEST(LiveSessionEngine, RotatesAStreamThatRanItsCourseAndKeepsTheAudioOfTheGap) {
  SessionPolicy policy = SessionPolicy::desktop();
  policy.rotateAfter = 60s;
  Rig rig(policy);
  ASSERT_TRUE(rig.goLive());
  rig.advance(60s);
  ASSERT_TRUE(rig.log.waitForState(rotating()));
  EXPECT_EQ(rig.connection(0).endAudioCalls, 1);
  // The old connection has had its end of audio and the next one does not exist yet. These two
  // chunks must be held, and reach connection(1) in the order they were captured.
  rig.source->chunk('x');
  rig.source->chunk('y');
  drainEvents();
  EXPECT_TRUE(rig.connection(0).audio.empty());

  rig.connection(0).finish();
  ASSERT_TRUE(rig.log.waitForState(live()));
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(1).audio.size() == 2; }));
  EXPECT_EQ(rig.connection(1).audio, (std::vector<QByteArray>{pcm('x'), pcm('y')}));
  EXPECT_EQ(rig.channel->credentials.at(1).ticket, QStringLiteral("ticket-2"));
  // The old stream's closing report belongs to a past generation and changes nothing.
  drainEvents();
  EXPECT_EQ(rig.log.lastState(), live());
  EXPECT_EQ(rig.credentials->asked.size(), 2u);
}

TEST(LiveSessionEngine, AContextChangeRotatesToAStreamWithTheMergedContext) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  SonioxContext ai;
  ai.terms = QStringList{QStringLiteral("quorum")};

  // This session has number 1, so a context meant for session 0 is turned away and starts no
  // rotation.
  EXPECT_EQ(QCoro::waitFor(rig.engine.applyContext(ai, 0)), ContextApplyResult::staleSession);
  EXPECT_EQ(QCoro::waitFor(rig.engine.applyContext(ai, 1)), ContextApplyResult::accepted);
  ASSERT_TRUE(rig.log.waitForState(rotating()));
  EXPECT_EQ(rig.log.of<SessionUpdate::ContextRotation>().size(), 1u);
  // The session number is right this time, but a session that is rotating takes no further
  // context.
  EXPECT_EQ(QCoro::waitFor(rig.engine.applyContext(ai, 1)), ContextApplyResult::notLive);

  rig.connection(0).finish();
  ASSERT_TRUE(rig.log.waitForState(live()));
  drainEvents();
  const auto rotations = rig.log.of<SessionUpdate::ContextRotation>();
  // One report when the rotation begins and one, with active false, when it is over.
  ASSERT_EQ(rotations.size(), 2u);
  EXPECT_FALSE(rotations[1].active);
  ASSERT_TRUE(rig.channel->requests.at(1).context().has_value());
  EXPECT_EQ(rig.channel->requests.at(1).context()->terms, ai.terms);

  // The same context again changes nothing.
  EXPECT_EQ(QCoro::waitFor(rig.engine.applyContext(ai, 1)), ContextApplyResult::accepted);
  drainEvents();
  EXPECT_EQ(rig.channel->connections.size(), 2u);
}

TEST(LiveSessionEngine, WithdrawingTheOnlyContextRotatesToAStreamWithoutOne) {
  Rig rig;
  SonioxContext manual;
  manual.text = QStringLiteral("Quarterly review");
  rig.engine.start(requestFor("vi").withContext(manual), rig.source, rig.credentials);
  ASSERT_TRUE(rig.log.waitForState(live()));
  ASSERT_TRUE(rig.channel->requests.at(0).context().has_value());

  // nullopt takes the manual context away. No generated context was applied, so nothing is left to
  // merge, and the next request has to go out without a context instead of repeating the old text.
  EXPECT_EQ(QCoro::waitFor(rig.engine.applyManualContext(std::nullopt, 1)),
            ContextApplyResult::accepted);
  ASSERT_TRUE(rig.log.waitForState(rotating()));
  rig.connection(0).finish();
  ASSERT_TRUE(rig.log.waitForState(live()));
  EXPECT_FALSE(rig.channel->requests.at(1).context().has_value());
}

TEST(LiveSessionEngine, ARequestChangeDuringAContextRotationEndsItAndStartsAFreshTranscript) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  SonioxContext ai;
  ai.terms = QStringList{QStringLiteral("quorum")};
  ASSERT_EQ(QCoro::waitFor(rig.engine.applyContext(ai, 1)), ContextApplyResult::accepted);
  ASSERT_TRUE(rig.log.waitForState(rotating()));
  // Marks the place in the log, so the two updates below are checked by position: the context
  // rotation ends first, and the transcript is reset right after it.
  const std::size_t before = rig.log.all().size();

  rig.engine.changeRequest(requestFor("de"));
  // The test does not finish connection(0) here. The engine does not wait for the old stream; it
  // closes it and connects for the new request.
  ASSERT_TRUE(pumpUntil([&] { return rig.channel->requests.size() == 2; }));
  drainEvents();
  // No state update: the session stays rotating, now towards the new request's stream.
  ASSERT_GE(rig.log.all().size(), before + 2);
  EXPECT_EQ(rig.log.all()[before], SessionUpdate::contextRotation(false));
  EXPECT_EQ(rig.log.all()[before + 1], SessionUpdate::transcriptReset());
  EXPECT_TRUE(rig.connection(0).closed);
  EXPECT_EQ(rig.channel->requests[1].pair().target, LanguageCode("de"));
  // The generated context stays with the new request.
  ASSERT_TRUE(rig.channel->requests[1].context().has_value());
  EXPECT_EQ(rig.channel->requests[1].context()->terms, ai.terms);
}

TEST(LiveSessionEngine, FramesWithoutTokensKeepAStreamThatTakesAudioAlive) {
  for (const bool frames : {false, true}) {
    SCOPED_TRACE(frames ? "token-less frames" : "no frames");
    Rig rig;
    ASSERT_TRUE(rig.goLive());
    // For 21 seconds the stream takes a chunk each second. Without frames the engine has to give
    // up on it in that time and ask for a second credential. A Received each second carries no
    // tokens, yet has to be enough to keep the first stream.
    for (int second = 1; second <= 21; ++second) {
      rig.clock.advance(1s);
      rig.source->chunk('s');
      if (frames) rig.connection(0).push(ChannelEvent{ChannelEvent::Received{}});
      // The chunk and the frame must be handled before the tick, so that a check made on the tick
      // already knows about this second's frame.
      drainEvents();
      rig.ticks.tick();
      drainEvents();
    }
    const auto states = rig.log.states();
    // Searches all the states, because the session may be live again by the end.
    const bool reconnected =
        std::find(states.begin(), states.end(), reconnecting(1)) != states.end();
    EXPECT_EQ(reconnected, !frames);
    EXPECT_EQ(rig.credentials->asked.size(), frames ? 1u : 2u);
  }
}

TEST(LiveSessionEngine, AnAttemptSupersededWhileItsCredentialIsPendingIsDropped) {
  Rig rig;
  auto gate = std::make_shared<Gate>();
  rig.credentials->hold = gate;
  rig.start();
  ASSERT_TRUE(rig.log.waitForState(connecting()));
  // A language change restarts the attempt while the first credential is still on its way.
  rig.engine.changeRequest(requestFor("de"));
  ASSERT_TRUE(pumpUntil([&] { return rig.credentials->asked.size() == 2; }));
  // Queued once both requests are waiting. The gate releases them in the order they came, so the
  // superseded request takes the one failure and the newer one gets ticket-2. An engine that still
  // listened to the first attempt would fail the session here.
  rig.credentials->failures = {CredentialError::notSignedIn()};
  gate->open();
  ASSERT_TRUE(rig.log.waitForState(live()));
  drainEvents();
  EXPECT_EQ(rig.log.lastState(), live());
  // The superseded attempt did not reach the channel: the single connect is for the new target.
  ASSERT_EQ(rig.channel->requests.size(), 1u);
  EXPECT_EQ(rig.channel->requests[0].pair().target, LanguageCode("de"));
  EXPECT_EQ(rig.log.of<SessionUpdate::TranscriptReset>().size(), 1u);
}

TEST(LiveSessionEngine, AnAbandonedConnectionThatOpensLateIsClosed) {
  Rig rig;
  auto gate = std::make_shared<Gate>();
  rig.channel->hold = gate;
  rig.start();
  ASSERT_TRUE(rig.log.waitForState(connecting()));
  ASSERT_TRUE(pumpUntil([&] { return rig.channel->requests.size() == 1; }));
  rig.engine.stop();
  // There is no open connection to wait for, so the session ends without an answer from the
  // service and without time passing.
  ASSERT_TRUE(rig.log.waitForState(ended(EndReason::user)));
  gate->open();
  // The held connect still completes after the session is over. Its connection belongs to nobody
  // by then, so the engine has to close it and must not report its server session.
  ASSERT_TRUE(pumpUntil([&] { return rig.channel->connections.size() == 1; }));
  drainEvents();
  EXPECT_TRUE(rig.connection(0).closed);
  EXPECT_EQ(rig.log.lastState(), ended(EndReason::user));
  EXPECT_TRUE(rig.log.of<SessionUpdate::ServerSession>().empty());
}

TEST(LiveSessionEngine, ASourceStoppedWhileStartingIsStoppedOnceItOpens) {
  Rig rig;
  auto gate = std::make_shared<Gate>();
  rig.source->hold = gate;
  rig.start();
  ASSERT_TRUE(rig.log.waitForState({S::Preparing{}}));
  rig.engine.stop();
  ASSERT_TRUE(rig.log.waitForState(ended(EndReason::user)));
  gate->open();
  // The first stop comes while start() still waits at the gate, and start() sets running after
  // that. The second one, once the source has opened, is what turns capture off again.
  ASSERT_TRUE(pumpUntil([&] { return rig.source->stops == 2; }));
  drainEvents();
  EXPECT_FALSE(rig.source->running);
  EXPECT_TRUE(rig.channel->requests.empty());
  EXPECT_EQ(rig.log.states(),
            (std::vector<SessionState>{{S::Preparing{}}, ended(EndReason::user)}));
}

TEST(LiveSessionEngine, AFreshTranscriptStartsItsTimesFromZero) {
  for (const bool reset : {false, true}) {
    SCOPED_TRACE(reset ? "reset" : "kept");
    Rig rig;
    ASSERT_TRUE(rig.goLive());
    // Five seconds on the first stream, then a reconnection.
    rig.clock.advance(5s);
    // The first stream ends at 5 s of engine time, which becomes the offset of the second stream's
    // times. The 1 s of back-off below is not added.
    rig.connection(0).closeWith(CloseReason::network);
    ASSERT_TRUE(rig.log.waitForState(reconnecting(1)));
    rig.clock.advance(1s);
    ASSERT_TRUE(rig.log.waitForState(live()));
    if (reset) rig.engine.resetTranscript();
    TranscriptToken hi{QStringLiteral("Hi"), true, TokenKind::original, 100, 300};
    rig.connection(1).tokens({hi});
    rig.engine.stop();
    ASSERT_TRUE(rig.log.waitForState({S::Stopping{}}));
    rig.connection(1).finish();
    ASSERT_TRUE(rig.log.waitForState(ended(EndReason::user)));
    drainEvents();
    auto committed = rig.log.of<SessionUpdate::Committed>();
    ASSERT_EQ(committed.size(), 1u);
    // The token starts 100 ms into its own stream. A kept transcript puts it at 5000 + 100 = 5100
    // ms, while a reset drops the offset and leaves 100 ms.
    EXPECT_EQ(committed[0].segments.at(0).startMs, reset ? 100 : 5100);
  }
}

QCoro::Task<void> askForNoManualContext(LiveSessionEngine* engine,
                                        std::atomic<ContextApplyResult>* out, QEventLoop* loop) {
  // The answer is stored before quit(), because the asking thread leaves its loop and ends after
  // that.
  out->store(co_await engine->applyManualContext(std::nullopt, 1));
  loop->quit();
}

TEST(LiveSessionEngine, TakesOperationsFromOtherThreads) {
  Rig rig;
  std::thread caller([&] {
    // Both calls come from one thread and have to be handled in this order, since a pause handled
    // before the start would find no session.
    rig.engine.start(requestFor("vi"), rig.source, rig.credentials);
    rig.engine.pause();
  });
  // The test's thread is blocked here and runs no events, so start() and pause() have to return
  // without waiting for the engine to handle them.
  caller.join();
  ASSERT_TRUE(rig.log.waitForState(paused(PauseReason::user)));
  // Begins as accepted, so that the wait below is met by a real answer alone. That answer is
  // notLive because the session is paused.
  std::atomic<ContextApplyResult> answer{ContextApplyResult::accepted};
  std::thread asker([&] {
    // Answers resume on the asking thread, which needs an event loop of its own. The question is
    // asked from inside the running loop: an answer that is already there completes the
    // coroutine at once, and a quit() before exec() would be lost.
    QEventLoop loop;
    // Keeps the task until the loop has ended. Declared after the loop, it is destroyed before it.
    std::optional<QCoro::Task<void>> running;
    QTimer::singleShot(
        0, &loop, [&] { running.emplace(askForNoManualContext(&rig.engine, &answer, &loop)); });
    loop.exec();
  });
  // The engine answers on this thread, so it has to keep pumping. Joining first would block both
  // threads for good.
  ASSERT_TRUE(pumpUntil([&] { return answer.load() == ContextApplyResult::notLive; }));
  asker.join();
}

TEST(LiveSessionEngine, GatedAudioIsNeitherSentNorHeldButLevelsGoOn) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  rig.engine.setMicGate(true);
  rig.source->chunk('g', 0.5f);
  drainEvents();
  // Levels are throttled on engine time. Without this step the second chunk would bring no level,
  // as with the chunks held while connecting.
  rig.clock.advance(200ms);
  rig.source->chunk('h', 0.75f);
  drainEvents();
  EXPECT_TRUE(rig.connection(0).audio.empty());
  ASSERT_EQ(rig.log.of<SessionUpdate::Level>().size(), 2u);
  EXPECT_EQ(rig.log.of<SessionUpdate::Level>()[1].rms, 0.75f);
  rig.engine.setMicGate(false);
  rig.source->chunk('i');
  ASSERT_TRUE(pumpUntil([&] { return rig.connection(0).audio.size() == 1; }));
  // The first audio to arrive is 'i', so 'g' and 'h' were dropped at the gate and not kept for
  // later.
  EXPECT_EQ(rig.connection(0).audio[0], pcm('i'));
}

TEST(LiveSessionEngine, SignOutAndWaitReturnsOnceTheSignOutWasHandled) {
  Rig rig;
  ASSERT_TRUE(rig.goLive());
  QCoro::waitFor(rig.engine.signOutAndWait());
  drainEvents();
  // The wait covers the handling of the sign-out, not the end of the session: the connection has
  // not answered yet, so the engine is still stopping.
  EXPECT_EQ(rig.log.lastState(), SessionState{S::Stopping{}});
  EXPECT_EQ(rig.source->stops, 1);
  EXPECT_EQ(rig.connection(0).endAudioCalls, 1);
  rig.connection(0).finish();
  // The reason is kept while the session is stopping, so it ends as signedOut and not as ended by
  // the user.
  ASSERT_TRUE(rig.log.waitForState(ended(EndReason::signedOut)));
}

TEST(StreamContextLog, CountsTheContextsParts) {
  // No context gives the same line with zeros, so its shape does not depend on whether there is
  // one.
  EXPECT_EQ(StreamContextLog::line(std::nullopt),
            QStringLiteral("stream_context general=0 terms=0 text=0"));
  SonioxContext context;
  context.general = QList<SonioxContext::Item>{{QStringLiteral("domain"), QStringLiteral("law")}};
  context.terms = QStringList{QStringLiteral("a"), QStringLiteral("b")};
  context.text = QString();
  // The line carries counts and none of the content: one general item and two terms give general=1
  // terms=2.
  EXPECT_EQ(StreamContextLog::line(context),
            QStringLiteral("stream_context general=1 terms=2 text=1"));
}

}  // namespace
}  // namespace quor
