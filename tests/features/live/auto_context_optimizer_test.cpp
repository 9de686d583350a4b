// The automatic context generator on a manual time line, with a backend stand-in whose answers
// the test gives.

#include "QuorFeatures/live/models/auto_context_optimizer.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Opt = AutoContextOptimizer;

TranscriptSegment segment(QString text) {
  TranscriptSegment s;
  s.id = QUuid::createUuid();
  s.original.text = std::move(text);
  return s;
}

SonioxContext ctx(const char* text) {
  SonioxContext c;
  c.text = QString::fromLatin1(text);
  return c;
}

// Holds each request open until the test calls reply(). asked and replies grow together, so the
// same index in both belongs to one request.
struct Backend {
  std::vector<GenerateContext> asked;
  std::vector<AsyncStream<std::expected<SonioxContext, APIError>>::Continuation> replies;

  Opt::Generate generate() {
    return [this](GenerateContext endpoint) { return answer(this, std::move(endpoint)); };
  }
  // A static coroutine with parameters, because parameters are kept in the coroutine frame.
  // Captures of a lambda coroutine would live in the lambda object, which can be gone by the time
  // the answer arrives.
  static QCoro::Task<std::expected<SonioxContext, APIError>> answer(Backend* self,
                                                                    GenerateContext endpoint) {
    auto [stream, continuation] = AsyncStream<std::expected<SonioxContext, APIError>>::make();
    self->asked.push_back(std::move(endpoint));
    self->replies.push_back(continuation);
    auto result = co_await stream.next();
    // A stream that ends without a value counts as a cancelled transport error, so the caller
    // still gets an expected.
    co_return result.value_or(std::unexpected(APIError::transport(URLError::cancelled)));
  }
  // Answers the newest request, so at least one must have been made. Draining the events lets the
  // waiting coroutine resume before the test looks at the outcome.
  void reply(std::expected<SonioxContext, APIError> result) {
    replies.back().yield(std::move(result));
    testing::drainEvents();
  }
};

struct Rig {
  // Manual clock starting at zero. It moves only in advance(), so no test waits for real time.
  Duration now{};
  bool enabled = true;
  // 250 letters are enough transcript for a request; a test that needs too little replaces the
  // list.
  QList<TranscriptSegment> segments{segment(QString(250, u'a'))};
  std::optional<SessionRequest> request =
      SessionRequest({SourceLanguage::automatic(), "vi"}, TranslationMode::subtitles);
  Backend backend;
  std::vector<std::pair<SonioxContext, int>> submitted;
  int withdrawn = 0;
  // The callbacks read the rig's members at the moment they are called, so a test changes a member
  // and the next tick or state change sees it. Declared last so that those members exist first.
  Opt optimizer{AutoContextConfig::standard(),
                [this] { return now; },
                [this] { return enabled; },
                [this] { return segments; },
                [this] { return request; },
                backend.generate(),
                [this](SonioxContext c, int n) { submitted.emplace_back(std::move(c), n); },
                [this] { ++withdrawn; },
                [] { return QStringLiteral("Asia/Ho_Chi_Minh"); }};

  void state(SessionState s) { optimizer.stateChanged(s); }
  void live() { state(SessionState{SessionState::Live{}}); }
  // One tick for the whole step: advance(400s) is a single jump, not 400 ticks. A test that needs
  // the exact second must step by 1s.
  void advance(Duration d) {
    now += d;
    optimizer.tick();
  }
};

Json bodyOf(const GenerateContext& endpoint) { return endpoint.body.value_or(Json()); }

TEST(AutoContextOptimizer, LiveTimeAddsUpAcrossAPauseAndStartsTheRequestAtTheDelay) {
  Rig rig;
  rig.optimizer.sessionStarted(1);
  rig.live();
  rig.advance(200s);
  rig.state(SessionState{SessionState::Paused{PauseReason::user}});
  rig.advance(500s);  // paused time does not count
  rig.state(SessionState{SessionState::Reconnecting{1}});
  rig.advance(100s);
  rig.live();
  rig.advance(99s);
  EXPECT_TRUE(rig.backend.asked.empty());
  // Only the live stretches count: 200 + 99 = 299, without the 500 paused and 100 reconnecting
  // seconds. One more second reaches the delay of 300.
  EXPECT_EQ(rig.optimizer.liveTime(), 299s);
  rig.advance(1s);
  ASSERT_EQ(rig.backend.asked.size(), 1u);
  EXPECT_TRUE(std::holds_alternative<Opt::Requesting>(rig.optimizer.phase()));

  // The automatic source sends no source language.
  const Json body = bodyOf(rig.backend.asked[0]);
  EXPECT_EQ(body.at("targetLanguage"), "vi");
  EXPECT_FALSE(body.contains("sourceLanguage"));
  EXPECT_EQ(body.at("timezone"), "Asia/Ho_Chi_Minh");
  EXPECT_EQ(QString::fromStdString(body.at("transcript").get<std::string>()), QString(250, u'a'));

  rig.backend.reply(ctx("generated"));
  ASSERT_EQ(rig.submitted.size(), 1u);
  // The number is the one given to sessionStarted(), so the receiver can tell which session the
  // context belongs to.
  EXPECT_EQ(rig.submitted[0].second, 1);
  EXPECT_TRUE(std::holds_alternative<Opt::Submitted>(rig.optimizer.phase()));
}

TEST(AutoContextOptimizer, EnteringLiveAfterTheDelayRequestsAtOnce) {
  Rig rig;
  rig.optimizer.sessionStarted(1);
  rig.segments = {segment(QString(10, u'a'))};
  rig.live();
  rig.advance(400s);
  EXPECT_TRUE(rig.backend.asked.empty());  // too little transcript: still waiting
  rig.state(SessionState{SessionState::Rotating{}});
  rig.segments.append(segment(QString(300, u'b')));
  // No tick follows, so it is the change to live itself that must start the request. The 400 live
  // seconds are already past the delay, and the 300 new letters remove the last obstacle.
  rig.live();
  EXPECT_EQ(rig.backend.asked.size(), 1u);
}

TEST(AutoContextOptimizer, GivesUpAfterThirtySecondsAndIgnoresTheLateAnswer) {
  Rig rig;
  rig.optimizer.sessionStarted(1);
  rig.live();
  rig.advance(300s);
  ASSERT_EQ(rig.backend.asked.size(), 1u);
  int seconds = 0;
  // The bound of 40 ends the loop if the phase never changes; the check for 30 then fails instead
  // of the test hanging.
  while (std::holds_alternative<Opt::Requesting>(rig.optimizer.phase()) && seconds < 40) {
    rig.advance(1s);
    ++seconds;
  }
  EXPECT_EQ(seconds, 30);
  EXPECT_TRUE(std::holds_alternative<Opt::Done>(rig.optimizer.phase()));
  // The continuation still accepts a value after the time limit, but the phase is already Done and
  // the result must be dropped.
  rig.backend.reply(ctx("too late"));
  EXPECT_TRUE(rig.submitted.empty());
}

TEST(AutoContextOptimizer, TheSettingWithdrawsASubmittedContextAndPausesAWaitingOne) {
  Rig rig;
  rig.optimizer.sessionStarted(1);
  rig.live();
  rig.enabled = false;
  // The setting holds the request back but not the clock: once it is on again, a single second is
  // enough, so the 400 seconds spent switched off count towards the delay.
  rig.advance(400s);
  EXPECT_TRUE(std::holds_alternative<Opt::Waiting>(rig.optimizer.phase()));
  rig.enabled = true;
  rig.advance(1s);
  ASSERT_EQ(rig.backend.asked.size(), 1u);
  rig.backend.reply(ctx("c"));
  rig.enabled = false;
  // The change of the setting is noticed on a tick; nothing tells the optimizer directly. One
  // withdrawal follows and the phase ends at Done.
  rig.advance(1s);
  EXPECT_EQ(rig.withdrawn, 1);
  EXPECT_TRUE(std::holds_alternative<Opt::Done>(rig.optimizer.phase()));
}

TEST(AutoContextOptimizer, FailuresAndEmptyAnswersEndTheSessionsWork) {
  Rig rig;
  rig.optimizer.sessionStarted(1);
  rig.live();
  rig.advance(300s);
  rig.backend.reply(std::unexpected(APIError::server(500, "BOOM", "")));
  EXPECT_TRUE(std::holds_alternative<Opt::Done>(rig.optimizer.phase()));
  // Another full delay passes without a second request: a failure is not retried within the
  // session.
  rig.advance(300s);
  EXPECT_EQ(rig.backend.asked.size(), 1u);

  // A new session starts from zero, with its own delay and its own request, although the last one
  // ended in failure.
  rig.optimizer.sessionStarted(2);
  rig.live();
  rig.advance(300s);
  ASSERT_EQ(rig.backend.asked.size(), 2u);
  // A context with no content is a successful answer, but it must not be submitted.
  rig.backend.reply(SonioxContext{});
  EXPECT_TRUE(std::holds_alternative<Opt::Done>(rig.optimizer.phase()));
  EXPECT_TRUE(rig.submitted.empty());
}

TEST(AutoContextExcerpt, CountsUnicodeScalars) {
  const QString emoji = QString::fromUtf8("😀");  // one scalar, two UTF-16 units
  struct Row {
    const char* name;
    QList<TranscriptSegment> segments;
    std::optional<QString> excerpt;
  };
  // The rows use a minimum of 200 and a maximum of 12000. The blank row would reach 201 if its two
  // empty segments added separators. 12000 emoji are 24000 UTF-16 units, so a limit counted in
  // units would keep only 6000 of them.
  const Row rows[] = {
      {"199 scalars", {segment(QString(199, u'a'))}, std::nullopt},
      {"100 + 100 with the separator",
       {segment(QString(100, u'a')), segment(QString(100, u'b'))},
       QString(100, u'a') + u'\n' + QString(100, u'b')},
      {"blank segments add nothing",
       {segment(QStringLiteral("  \n ")), segment(QString(199, u'a')),
        segment(QStringLiteral("\t"))},
       std::nullopt},
      {"trimmed",
       {segment(QStringLiteral("  ") + QString(200, u'c') + QStringLiteral("\n"))},
       QString(200, u'c')},
      {"emoji count once", {segment(emoji.repeated(200))}, emoji.repeated(200)},
      {"one 15000 segment keeps its last 12000",
       {segment(QString(3000, u'x') + emoji.repeated(12000))},
       emoji.repeated(12000)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(autoContextExcerpt(row.segments, 200, 12000), row.excerpt);
  }
  // With no room at all the answer is nullopt, not an empty string, even though a minimum of 0 is
  // met.
  EXPECT_EQ(autoContextExcerpt({segment(QString(300, u'a'))}, 0, 0), std::nullopt);
}

// Segments are taken from the newest back, and the cut removes the earliest letters: 11998 + 1 + 1
// = 12000.
TEST(AutoContextExcerpt, StopsAtTheSegmentThatFillsTheBudget) {
  QList<TranscriptSegment> segments{segment(QStringLiteral("oldest")),
                                    segment(QString(11999, u'a')), segment(QStringLiteral("b"))};
  // 1 + 1 + 11999 passes the limit before the oldest is looked at; the front is cut by one.
  EXPECT_EQ(autoContextExcerpt(segments, 200, 12000), QString(11998, u'a') + u'\n' + u'b');
}

TEST(AutoContextConfig, DelayAfterTakesOnlyAPositiveWholeNumberAfterTheFirstKey) {
  const AutoContextConfig standard = AutoContextConfig::standard();
  const QString key = QStringLiteral("--auto-context-delay");
  struct Row {
    QStringList arguments;
    Duration delay;
  };
  // A plus sign is accepted, and the first key wins, so 45 stands against the later 7. Zero,
  // negative, non-numeric, missing and overflowing values all keep the delay of the given
  // configuration.
  const Row rows[] = {
      {{key, "+45"}, 45s},
      {{key, "45", key, "7"}, 45s},
      {{key, "0"}, standard.delay},
      {{key, "-5"}, standard.delay},
      {{key, "soon"}, standard.delay},
      {{key}, standard.delay},
      {{"other", "12"}, standard.delay},
      {{key, "99999999999999999999"}, standard.delay},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.arguments.join(u' ').toStdString());
    EXPECT_EQ(delayAfter(standard, key, row.arguments).delay, row.delay);
  }
}

}  // namespace
}  // namespace quor
