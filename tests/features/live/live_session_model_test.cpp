// The live session model over the real engine: gating, the request, the network path, update
// handling, automatic context, and a whole session against the loopback speech service.

#include "live_test_support.h"

#include "QuorRealtime/channel/soniox_channel.h"
#include "tools/loopback-servers/speech_test_server.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace quor {
namespace {

using namespace std::chrono_literals;
using testing::drainEvents;
using testing::ModelRig;
using testing::pumpUntil;
using S = SessionState;
using U = SessionUpdate;

// Makes a segment with a fresh id on each call, so lookups by id stay distinct even when times
// repeat. The times are taken as given, which lets tests pass backwards or extreme ranges.
TranscriptSegment segment(std::int64_t startMs, std::int64_t endMs, QString text = "words") {
  TranscriptSegment s;
  s.id = QUuid::createUuid();
  s.original.text = std::move(text);
  s.startMs = startMs;
  s.endMs = endMs;
  return s;
}

TEST(LiveSessionModel, StartIsGatedByTheAccountAndTheState) {
  ModelRig rig;
  // A pending deletion date closes the gate: start neither builds an audio source nor forms a
  // request, and canStart reads false.
  rig.account->pending = QStringLiteral("2027-01-30");
  (void)rig.model->start();
  drainEvents();
  EXPECT_TRUE(rig.sources.empty());
  EXPECT_EQ(rig.model->request(), std::nullopt);
  EXPECT_FALSE(rig.model->canStart());

  rig.account->pending.reset();
  // Clearing the field on the fake notifies nobody, so the test tells the model itself that the
  // account changed.
  rig.model->accountChanged();
  ASSERT_TRUE(rig.model->canStart());
  // Two quick starts build one source and start one session.
  (void)rig.model->start();
  (void)rig.model->start();
  // Start finishes through the event loop, so the source count is read only after the session is
  // live, when a second start would have shown up.
  ASSERT_TRUE(rig.waitForState(S{S::Live{}}));
  EXPECT_EQ(rig.sources.size(), 1u);
  EXPECT_EQ(rig.model->sessionNumber(), 1);

  (void)rig.model->start();  // live: refused
  EXPECT_EQ(rig.sources.size(), 1u);

  (void)rig.model->stop();
  // The session stays in Stopping until the test finishes the fake channel's last stream, which
  // leaves time to try a start in that state.
  ASSERT_TRUE(rig.waitForState(S{S::Stopping{}}));
  (void)rig.model->start();  // stopping: refused
  EXPECT_EQ(rig.sources.size(), 1u);
  rig.channel->last().finish();
  ASSERT_TRUE(rig.waitForState(S{S::Ended{EndReason::user}}));
  EXPECT_EQ(rig.presenter->hides, 1);
  // One whole session has run by here and the account was refreshed once; the refused starts added
  // nothing.
  EXPECT_EQ(rig.account->refreshes, 1);

  // After ended: accepted. A refused credential fails the session; after failed: accepted.
  rig.backend.enqueue("POST", "/api/v2/session/start", test::ScriptedAnswer::json(401, "{}"));
  (void)rig.model->start();
  // The 401 on the credential request surfaces as a failed session with the reason notSignedIn.
  ASSERT_TRUE(rig.waitForState(S{S::Failed{SessionFailure::notSignedIn}}));
  // The failed attempt still built its own source, so the count goes from 1 to 2, and the next
  // good start makes it 3.
  EXPECT_EQ(rig.sources.size(), 2u);
  EXPECT_EQ(rig.presenter->hides, 1);  // a failure leaves the subtitles as they are
  rig.backend.enqueue(
      "POST", "/api/v2/session/start",
      test::ScriptedAnswer::json(200, R"({"session_id":"s2","ws_ticket":"t2","expires_at":"x"})"));
  (void)rig.model->start();
  ASSERT_TRUE(rig.waitForState(S{S::Live{}}));
  EXPECT_EQ(rig.sources.size(), 3u);

  // The credential request went to the backend with the saved pair.
  const auto starts = rig.backend.requestsTo("/api/v2/session/start");
  // A fatal check, because the next line indexes the first request.
  ASSERT_FALSE(starts.isEmpty());
  // The rig gives the device identity store UTC and the session Europe/Berlin, so this value shows
  // which of the two the request uses.
  EXPECT_EQ(starts[0].json().at("timezone"), "Europe/Berlin");
}

TEST(LiveSessionModel, TheSavedPairDecidesTheMode) {
  struct Row {
    SourceLanguage source;
    const char* target;
    TranslationMode mode;
  };
  // An automatic source, or a source equal to the target, gives subtitles. Two different named
  // languages, such as de to en, give a conversation.
  const Row rows[] = {
      {SourceLanguage::automatic(), "en", TranslationMode::subtitles},
      {SourceLanguage::specific("en"), "en", TranslationMode::subtitles},
      {SourceLanguage::specific("de"), "en", TranslationMode::conversation},
  };
  // One rig serves all the rows, so each pass also shows that a new session reads the languages
  // written after the previous one ended.
  ModelRig rig;
  for (const Row& row : rows) {
    rig.model->languages().setSource(row.source);
    rig.model->languages().setTarget(LanguageCode(row.target));
    SonioxContext context;
    context.text = QStringLiteral("topic");
    rig.startLive(context);
    ASSERT_TRUE(rig.model->request());
    EXPECT_EQ(rig.model->request()->mode(), row.mode);
    EXPECT_EQ(rig.model->request()->pair(), (LanguagePair{row.source, LanguageCode(row.target)}));
    EXPECT_EQ(rig.model->request()->context(), context);
    EXPECT_TRUE(rig.model->isContextApplied());
    EXPECT_EQ(rig.model->isSubtitlesRunning(), row.mode == TranslationMode::subtitles);
    (void)rig.model->stop();
    // Each pass has to reach Ended before the next begins, since a start while stopping is
    // refused.
    ASSERT_TRUE(rig.waitForState(S{S::Stopping{}}));
    rig.channel->last().finish();
    ASSERT_TRUE(rig.waitForState(S{S::Ended{EndReason::user}}));
    // The context handed to start is not left behind as a manual topic once its session has ended.
    EXPECT_EQ(rig.model->manualContext(), std::nullopt);
  }
}

TEST(LiveSessionModel, ARegainedNetworkPathReachesTheEngineOncePerRegain) {
  ModelRig rig;
  // Two scripted failures: the first attempt ends in Reconnecting 1 and the next in Reconnecting
  // 2. The test moves neither the clock nor the ticks, so the second attempt has to come from the
  // network path.
  rig.channel->failures = {CloseReason::network, CloseReason::network};
  rig.path->report(true);  // the first path is satisfied: nothing to tell
  (void)rig.model->start();
  ASSERT_TRUE(rig.waitForState(S{S::Reconnecting{1}}));
  ASSERT_EQ(rig.channel->requests.size(), 1u);
  // Satisfied after satisfied is no regain, so the waiting engine is left alone and the request
  // count stays at 1.
  rig.path->report(true);
  drainEvents();
  EXPECT_EQ(rig.channel->requests.size(), 1u);

  // Losing the path and getting it back is one regain. It makes the engine try again at once,
  // which uses up the second scripted failure and moves the state from Reconnecting 1 to 2.
  rig.path->report(false);
  rig.path->report(true);
  ASSERT_TRUE(rig.waitForState(S{S::Reconnecting{2}}));
  EXPECT_EQ(rig.channel->requests.size(), 2u);
  rig.path->report(true);  // a second satisfied path in a row
  drainEvents();
  EXPECT_EQ(rig.channel->requests.size(), 2u);
}

TEST(LiveSessionModel, SourcesAreReplacedOnlyWhileASessionRuns) {
  ModelRig rig;
  (void)rig.model->reselectSource();
  // With no session running there is nothing to replace, so no source is built.
  EXPECT_TRUE(rig.sources.empty());
  rig.startLive();
  const AudioSourceKind saved = rig.model->sourceKind();
  // Picks whichever kind is not the saved one, so the write is a real change whatever the default
  // is.
  rig.model->setSourceKind(saved == AudioSourceKind::microphone ? AudioSourceKind::systemAudio
                                                                : AudioSourceKind::microphone);
  EXPECT_EQ(rig.model->sourceKind(), saved);  // running: the write is ignored
  (void)rig.model->reselectSource();
  // The swap is complete when the new source has started once and the old one has stopped once.
  // The size is checked first because the later terms index the second source.
  ASSERT_TRUE(pumpUntil([&] {
    return rig.sources.size() == 2 && rig.sources[1]->starts == 1 && rig.sources[0]->stops == 1;
  }));
  // The replacement is built with the saved kind too, so the ignored write had no delayed effect.
  EXPECT_EQ(rig.sourceKinds, (std::vector<AudioSourceKind>{saved, saved}));
}

TEST(LiveSessionModel, EqualUpdatesNotifyOnceAndEndsCleanUpInOrder) {
  ModelRig rig;
  int stateSignals = 0;
  QObject::connect(rig.model.get(), &LiveSessionModel::stateChanged, [&] { ++stateSignals; });
  // Updates are handed straight to the model here, without a start, so the test sees only how the
  // model handles them.
  rig.model->apply(U::state(S{S::Live{}}));
  // A copy taken after the first Live; the equal second Live must add nothing to it.
  const auto awake = rig.keepAwake;
  rig.model->apply(U::state(S{S::Live{}}));
  EXPECT_EQ(stateSignals, 1);
  EXPECT_EQ(rig.calls, QStringList{"stateChanged"});
  EXPECT_EQ(rig.keepAwake, awake);
  EXPECT_EQ(rig.keepAwake, std::vector<bool>{true});

  // Writing keepsScreenAwake false while live still keeps the display awake.
  rig.model->setKeepsScreenAwake(false);
  // The running session outweighs the setting: the last value sent to the platform is still true.
  EXPECT_EQ(rig.keepAwake.back(), true);

  // Unlike equal states, equal echo paths are not merged. Two reports of the same path raise the
  // epoch to 2 and call the hook twice.
  rig.model->apply(U::echoPath(EchoPath::open));
  rig.model->apply(U::echoPath(EchoPath::open));
  EXPECT_EQ(rig.model->echoPathEpoch(), 2);
  EXPECT_EQ(rig.echoPaths.size(), 2u);

  // Cleared so that the list holds only what the end causes. The sessionEnded callback must come
  // before the stateChanged signal.
  rig.calls.clear();
  rig.model->apply(U::state(S{S::Ended{EndReason::idleTimeout}}));
  EXPECT_EQ(rig.calls, (QStringList{"sessionEnded", "stateChanged"}));
  // The end withdraws the known path by reporting an empty one, the third entry. That is not a new
  // path, so the epoch stays at 2.
  EXPECT_EQ(rig.echoPaths.back(), std::nullopt);
  EXPECT_EQ(rig.echoPaths.size(), 3u);
  EXPECT_EQ(rig.model->echoPathEpoch(), 2);
  EXPECT_EQ(rig.keepAwake.back(), false);

  // Only an end by the user hides the floating subtitles; no path known, none reported.
  const std::pair<SessionState, int> ends[] = {
      {S{S::Ended{EndReason::continuedElsewhere}}, 0},
      {S{S::Ended{EndReason::signedOut}}, 0},
      {S{S::Failed{SessionFailure::network}}, 0},
      {S{S::Ended{EndReason::user}}, 1},
  };
  for (const auto& [end, hides] : ends) {
    rig.presenter->hides = 0;
    // Going live again before each end makes the end a real transition from a running session, and
    // the hide count was zeroed just before, so it belongs to this end alone.
    rig.model->apply(U::state(S{S::Live{}}));
    rig.model->apply(U::state(end));
    EXPECT_EQ(rig.presenter->hides, hides) << end.logName().toStdString();
  }
  EXPECT_EQ(rig.echoPaths.size(), 3u);
}

TEST(LiveSessionModel, CommittedSegmentsGetStartDatesAndTheTranscriptGateHolds) {
  ModelRig rig;
  // The rig's time stands still, so every expected start can be computed exactly as the commit
  // time minus the segment's length.
  const QDateTime commit = rig.now;
  // 5,000,000 ms is 5000 s, more than an hour. The length is capped at 3600 s, so the start lands
  // one hour before the commit.
  const auto hour = segment(0, 5'000'000);
  // The end lies before the start, a length of -1000 ms. It counts as zero, so the start equals
  // the commit time and never falls after it.
  const auto backwards = segment(2000, 1000);
  // The maximum minus the minimum does not fit in 64 signed bits. Such a segment gets the commit
  // time itself, not the one hour cap.
  const auto overflow =
      segment(std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max());
  // 3500 - 1000 is 2500 ms, so this segment starts 2.5 s before the commit.
  const auto normal = segment(1000, 3500);
  rig.model->apply(U::committed({hour, backwards, overflow, normal}));
  EXPECT_EQ(rig.model->segmentStart(hour.id), commit.addSecs(-3600));
  EXPECT_EQ(rig.model->segmentStart(backwards.id), commit);
  EXPECT_EQ(rig.model->segmentStart(overflow.id), commit);
  EXPECT_EQ(rig.model->segmentStart(normal.id), commit.addMSecs(-2500));
  EXPECT_EQ(rig.committed.size(), 4);
  EXPECT_EQ(rig.model->segmentCount(), 4);

  // A fresh transcript drops what arrives until the next start.
  (void)rig.model->newSession();
  EXPECT_EQ(rig.model->segmentCount(), 0);
  EXPECT_EQ(rig.model->segmentStart(hour.id), std::nullopt);
  // With the gate closed, segments and live lines are dropped, while the audio level and the
  // no-audio hint still get through because they are not part of the transcript.
  rig.model->apply(U::committed({segment(0, 1)}));
  rig.model->apply(U::live(LiveLine{}));
  rig.model->apply(U::level(0.25f));
  rig.model->apply(U::noAudioHint(true));
  EXPECT_EQ(rig.model->segmentCount(), 0);
  EXPECT_FALSE(rig.model->hasLiveLine());
  // The rig's record of segmentsCommitted stays at 4: a dropped segment is not announced either.
  EXPECT_EQ(rig.committed.size(), 4);
  EXPECT_FLOAT_EQ(rig.model->level(), 0.25f);
  EXPECT_EQ(rig.model->subtitleNotice(), QStringLiteral("session.noAudio"));
  // The no-audio hint is still set, but the reconnecting notice takes its place while the
  // connection is down.
  rig.model->apply(U::state(S{S::Reconnecting{1}}));
  EXPECT_EQ(rig.model->subtitleNotice(), QStringLiteral("common.reconnecting"));

  // The reset reopens the gate. The same segment, id included, is accepted again, since the
  // transcript was emptied in between.
  rig.model->apply(U::transcriptReset());
  rig.model->apply(U::committed({normal}));
  EXPECT_EQ(rig.model->segmentCount(), 1);
  rig.model->apply(U::nonFatal(QStringLiteral("stall")));
  EXPECT_EQ(rig.nonFatal, QStringList{"stall"});
}

// For the next account the workspace shows what a fresh launch shows: an ended or failed session
// and its transcript go; a running one is left alone.
TEST(LiveSessionModel, StartingAfreshForgetsAnEndedSession) {
  // Idle is in the list as the case with nothing to change: the transcript still goes, but no
  // state signal may follow.
  const S ends[] = {S{S::Ended{EndReason::user}}, S{S::Ended{EndReason::signedOut}},
                    S{S::Failed{SessionFailure::network}}, S{S::Idle{}}};
  for (const S& end : ends) {
    ModelRig rig;
    rig.model->apply(U::state(S{S::Live{}}));
    rig.model->apply(U::committed({segment(0, 1000)}));
    rig.model->apply(U::state(end));
    // Attached after the end was applied, so it counts only what startAfresh itself emits.
    QSignalSpy states(rig.model.get(), &LiveSessionModel::stateChanged);
    (void)rig.model->startAfresh();
    EXPECT_EQ(rig.model->state(), S{S::Idle{}}) << end.logName().toStdString();
    EXPECT_EQ(states.count(), end == S{S::Idle{}} ? 0 : 1);
    EXPECT_EQ(rig.model->segmentCount(), 0);
    EXPECT_TRUE(rig.model->canStart());
  }
  // The counterpart: while a session is live, startAfresh changes neither the state nor the
  // transcript.
  ModelRig rig;
  rig.model->apply(U::state(S{S::Live{}}));
  rig.model->apply(U::committed({segment(0, 1000)}));
  (void)rig.model->startAfresh();
  EXPECT_EQ(rig.model->state(), S{S::Live{}});
  EXPECT_EQ(rig.model->segmentCount(), 1);
}

TEST(LiveSessionModel, TheNoAudioHintEndsWithTheSession) {
  const S ends[] = {S{S::Ended{EndReason::user}}, S{S::Failed{SessionFailure::network}},
                    S{S::Idle{}}};
  for (const S& end : ends) {
    ModelRig rig;
    rig.model->apply(U::state(S{S::Live{}}));
    rig.model->apply(U::noAudioHint(true));
    ASSERT_TRUE(rig.model->showNoAudioHint());
    // Both spies are attached once the hint is up, so a count of 1 is exactly its removal by the
    // end, with no repeat.
    QSignalSpy hint(rig.model.get(), &LiveSessionModel::showNoAudioHintChanged);
    QSignalSpy notice(rig.model.get(), &LiveSessionModel::subtitleNoticeChanged);
    rig.model->apply(U::state(end));
    EXPECT_FALSE(rig.model->showNoAudioHint()) << rig.model->stateName().toStdString();
    EXPECT_EQ(hint.count(), 1);
    // The notice came from the hint, so it has to go in the same step, with its own change signal.
    EXPECT_EQ(rig.model->subtitleNotice(), std::nullopt);
    EXPECT_EQ(notice.count(), 1);
  }
  // A pause keeps it: the session goes on.
  ModelRig rig;
  rig.model->apply(U::state(S{S::Live{}}));
  rig.model->apply(U::noAudioHint(true));
  rig.model->apply(U::state(S{S::Paused{PauseReason::user}}));
  EXPECT_TRUE(rig.model->showNoAudioHint());
}

TEST(LiveSessionModel, ALanguageChangeEmptiesTheTranscriptAndCarriesTheWaitingContext) {
  ModelRig rig;
  (void)rig.model->change(
      SessionRequest({SourceLanguage::automatic(), "de"}, TranslationMode::subtitles));
  EXPECT_EQ(rig.model->request(), std::nullopt);  // idle: refused

  rig.startLive();
  rig.model->apply(U::committed({segment(0, 10)}));
  rig.model->apply(U::live(LiveLine{}));  // a line on screen holds the batch
  // Two contexts are made to wait at once, a manual topic and a generated one tagged with the
  // session number, so the change has to choose between them.
  SonioxContext manual;
  manual.text = QStringLiteral("manual");
  rig.model->setTopicContext(manual, true);
  ASSERT_TRUE(rig.model->pendingApply().batch());
  SonioxContext ai;
  ai.text = QStringLiteral("generated");
  rig.model->pendingApply().submitAI(ai, *rig.model->sessionNumber());

  (void)rig.model->change(SessionRequest({SourceLanguage::specific("de"), "en"},
                                         TranslationMode::conversation, std::nullopt));
  EXPECT_EQ(rig.model->segmentCount(), 0);
  // The batch is used up by the change. Left waiting, it could be applied a second time to the new
  // stream.
  EXPECT_FALSE(rig.model->pendingApply().batch());
  ASSERT_TRUE(rig.model->request());
  // The new request was passed without a context and picks up the waiting one; the manual topic
  // wins over the generated one.
  EXPECT_EQ(rig.model->request()->context(), manual);
  rig.model->apply(U::committed({segment(0, 10)}));  // before the engine's reset: dropped
  EXPECT_EQ(rig.model->segmentCount(), 0);

  int notices = 0;
  QObject::connect(rig.model.get(), &LiveSessionModel::autoContextNoticeChanged,
                   [&] { ++notices; });
  // Rotating can be over before a check sees it, so a notice ends the wait as well.
  ASSERT_TRUE(pumpUntil([&] { return rig.model->state() == S{S::Rotating{}} || notices > 0; }));
  ASSERT_TRUE(rig.waitForState(S{S::Live{}}));
  // Lets queued events run before counting, so that a second notice would be caught.
  drainEvents();
  EXPECT_EQ(notices, 1);  // announced once, when live again
}

TEST(LiveSessionModel, GeneratesAContextAfterFiveMinutesLiveAndAppliesItQuietly) {
  ModelRig rig;
  // Automatic generation depends on this setting, so it is switched on before the session starts.
  rig.settings->setAutoOptimizeContext(true);
  rig.backend.enqueue(
      "POST", "/api/v2/context/generate",
      test::ScriptedAnswer::json(
          200,
          R"({"context":{"general":[{"key":"domain","value":"Medicine"}],"terms":["aspirin"]}})"));
  rig.startLive();
  // Two segments of 120 characters give generation enough text to work with and a length that can
  // be checked in the request below.
  rig.model->apply(
      U::committed({segment(0, 10, QString(120, u'a')), segment(10, 20, QString(120, u'b'))}));
  int notices = 0;
  QObject::connect(rig.model.get(), &LiveSessionModel::autoContextNoticeChanged,
                   [&] { ++notices; });
  // One second short of five minutes. The tick only prompts a check and the clock decides, so no
  // request goes out until the next second makes it 300.
  rig.clock.advance(299s);
  rig.contextTicks.tick();
  drainEvents();
  EXPECT_TRUE(rig.backend.requestsTo("/api/v2/context/generate").isEmpty());
  rig.clock.advance(1s);
  rig.contextTicks.tick();
  ASSERT_TRUE(pumpUntil([&] { return notices == 1; }));
  const auto asked = rig.backend.requestsTo("/api/v2/context/generate");
  ASSERT_EQ(asked.size(), 1);
  const auto body = asked[0].json();
  EXPECT_EQ(body.at("target_language"), "en");
  EXPECT_FALSE(body.contains("source_language"));
  EXPECT_EQ(body.at("timezone"), "Europe/Berlin");
  // 120 + 1 + 120: the two segments are joined with a single separator character.
  EXPECT_EQ(body.at("transcript").get<std::string>().size(), 241u);
  EXPECT_TRUE(asked[0].header("Authorization"));
  // The context counts as applied as soon as it is accepted, before the stream has rotated to it.
  EXPECT_TRUE(rig.model->isContextApplied());
  // The engine rotates its stream to the generated context once the old one has finished.
  ASSERT_TRUE(rig.waitForState(S{S::Rotating{}}));
  EXPECT_TRUE(rig.model->isContextRotation());
  // The second channel request opens only after the old stream has finished, which the fake leaves
  // to the test.
  rig.channel->last().finish();
  ASSERT_TRUE(pumpUntil([&] { return rig.channel->requests.size() == 2; }));
  EXPECT_TRUE(rig.channel->requests.back().context().has_value());

  // Clearing the topic withdraws it from the session's flags.
  rig.model->clearTopicContext();
  EXPECT_FALSE(rig.model->isContextApplied());
}

// The whole road: credentials from the backend, the real speech channel, a transcript.
TEST(LiveSessionModelWithServices, RunsASessionFromStartToEnded) {
  test::SpeechTestServer speech;
  test::ConnectionScript script;
  namespace step = test::step;
  // The server waits for the start message, then sends the original and its translation in one
  // frame. It waits for the client again before the finished frame and the close, so the session
  // is not ended from its side first.
  script.steps = {step::AwaitMessages{1},
                  step::SendText{test::tokenFrame({{.text = "Hello there.",
                                                    .isFinal = true,
                                                    .language = "en",
                                                    .speaker = "1",
                                                    .startMs = 0,
                                                    .endMs = 1500},
                                                   {.text = "Xin chào.",
                                                    .isFinal = true,
                                                    .translationStatus = "translation",
                                                    .language = "vi",
                                                    .speaker = "1",
                                                    .startMs = 0,
                                                    .endMs = 1500}})},
                  step::AwaitText{""}, step::SendText{test::finishedFrame()},
                  step::Close{1000, ""}};
  speech.setScript(script);
  auto channel = std::make_shared<SonioxChannel>(
      []() -> QCoro::Task<RealtimeConfig> { co_return RealtimeConfig{}; });
  // The real channel replaces the rig's fake, and the proxy address points at the loopback speech
  // server.
  ModelRig rig(channel, QUrl(QString::fromStdString(speech.url("/transcribe"))));
  rig.startLive();
  ASSERT_TRUE(speech.waitForMessages(0, 1));
  const auto start = nlohmann::json::parse(*speech.connection(0).startMessage());
  // This is the ws_ticket from the rig's scripted backend answer, so the credential went all the
  // way to the speech service.
  EXPECT_EQ(start.at("api_key"), "ticket-1");

  (void)rig.model->stop();
  ASSERT_TRUE(rig.waitForState(S{S::Ended{EndReason::user}}));
  // Waits for the transcript separately instead of relying on it being there as soon as the state
  // reads Ended.
  ASSERT_TRUE(pumpUntil([&] { return rig.model->segmentCount() > 0; }));
  drainEvents();
  const auto& segments = rig.model->segments();
  // The two tokens share speaker and times and become one segment, with the second stored as its
  // translation.
  ASSERT_EQ(segments.size(), 1);
  EXPECT_EQ(segments[0].original.text, "Hello there.");
  ASSERT_TRUE(segments[0].translation);
  EXPECT_EQ(segments[0].translation->text, "Xin chào.");
  EXPECT_EQ(rig.model->exportText(), "[00:00:00] Speaker 1\nHello there.\nXin chào.\n");
  const auto lines = rig.model->subtitleLines();
  ASSERT_EQ(lines.size(), 1);
  EXPECT_EQ(lines[0].translation.text, "Xin chào.");
  EXPECT_FALSE(rig.model->hasLiveLine());
  EXPECT_EQ(rig.presenter->hides, 1);
  // The server must see the connection end, and a count of 1 shows that the session never
  // reconnected.
  EXPECT_TRUE(
      pumpUntil([&] { return speech.connectionCount() == 1 && speech.connection(0).ended; }));
}

}  // namespace
}  // namespace quor
