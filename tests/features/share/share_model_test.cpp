/*
 * Drives ShareModel through creating a share, moving it to a new server session, polling its
 * status and saving languages, with time under the test's control. Rig connects the model to a
 * FakeBackend whose coroutines record a call, sleep on a ManualClock and then answer, so a request
 * stays open until the test calls advance(). Rig::share() sets the usual starting point in order:
 * live state, server session, queued answer, open sheet. With the latency at 100 ms, advancing by
 * that much completes the requests already sent.
 */
#include "QuorFeatures/share/models/share_model.h"

#include "core/async/sleep.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace quor {
namespace {

using namespace std::chrono_literals;
template <typename T, typename E>
using Answer = std::expected<T, E>;

// A backend that answers each call after `latency` on the test's clock, in the order the answers
// were queued, and records what it was asked and when.
struct FakeBackend {
  ManualClock clock;
  Duration latency = 100ms;
  QList<Answer<QString, ShareFailure>> shareAnswers;
  QList<std::pair<Duration, ShareCall>> shareCalls;
  QList<Duration> statusCalls;
  QList<QList<LanguageCode>> applies;
  ShareStatus status = *ShareStatus::make(true, QStringLiteral("vi"), {"en"}, {{"en", 2}}, 5);

  // Times are offsets from the clock's start, so expectations can be written as plain durations
  // such as 100ms.
  Duration now() const { return clock.now() - Instant{}; }
};

// The arguments are taken by value so that they live in the coroutine frame: a call may outlast
// the model, and the shared pointer keeps the backend alive until the answer.
QCoro::Task<Answer<QString, ShareFailure>> answerShare(std::shared_ptr<FakeBackend> b,
                                                       ShareCall call) {
  b->shareCalls.append({b->now(), std::move(call)});
  auto waiting = sleep(b->clock, b->latency);
  (void)co_await std::move(waiting);
  // An empty queue means a transient failure, so a test provokes retries by queueing nothing. The
  // queue is read after the wait, so an answer added while the call is open still counts.
  Answer<QString, ShareFailure> answer = std::unexpected(ShareFailure::transient("network"));
  if (!b->shareAnswers.isEmpty()) answer = b->shareAnswers.takeFirst();
  co_return answer;
}

QCoro::Task<Answer<ShareStatus, ShareLanguagesFailure>> answerStatus(
    std::shared_ptr<FakeBackend> b) {
  b->statusCalls.append(b->now());
  auto waiting = sleep(b->clock, b->latency);
  (void)co_await std::move(waiting);
  Answer<ShareStatus, ShareLanguagesFailure> answer = b->status;
  co_return answer;
}

QCoro::Task<Answer<ShareLanguagesSaved, ShareLanguagesFailure>> answerApply(
    std::shared_ptr<FakeBackend> b, QList<LanguageCode> languages) {
  b->applies.append(languages);
  auto waiting = sleep(b->clock, b->latency);
  (void)co_await std::move(waiting);
  // Echoes the requested languages, so the list the model ends up with as saved is the one it
  // sent.
  QList<QString> raw;
  for (const auto& l : languages) raw.append(l.rawValue);
  Answer<ShareLanguagesSaved, ShareLanguagesFailure> answer =
      *ShareLanguagesSaved::make(QStringLiteral("vi"), raw, 5);
  co_return answer;
}

struct Rig {
  std::shared_ptr<FakeBackend> backend = std::make_shared<FakeBackend>();
  // Declared before the model so that it outlives it: the model's log callback writes here through
  // this. For the same reason a Rig must stay where it was built.
  QStringList lines;
  std::unique_ptr<ShareModel> model;

  Rig() {
    auto b = backend;
    // The same wait serves both delays the model is given. It passes on the cancellation token,
    // unlike the backend's own sleeps, so the model can cancel a delay while a request already
    // sent is still answered.
    ShareModel::Sleep wait = [b](Duration d, CancellationToken token) {
      return sleep(b->clock, d, std::move(token));
    };
    model = std::make_unique<ShareModel>(
        [b](ShareCall call) { return answerShare(b, std::move(call)); },
        [b](SharingCode, QList<LanguageCode> languages) {
          return answerApply(b, std::move(languages));
        },
        [b](SharingCode) { return answerStatus(b); }, QUrl("https://join.example.org/app/"), wait,
        wait, [b] { return b->now(); }, [this](const QString& line) { lines.append(line); });
  }
  void advance(Duration d) { backend->clock.advance(d); }
  // A live session on s1, the sheet opened, the share answered with `code`.
  void share(const char* code = "K7M2QX") {
    model->sessionStateChanged({SessionState::Live{}});
    model->serverSessionChanged(QStringLiteral("s1"));
    backend->shareAnswers.append(QString::fromLatin1(code));
    model->open();
    // This answers the share and sends the first status request, whose own answer needs another
    // 100 ms. Tests that work with languages therefore advance once more.
    advance(100ms);
  }
};

TEST(ShareModel, OpenCreatesTheShareRendersItsCodeOnceAndPollsTheStatus) {
  Rig rig;
  rig.share();
  auto& model = *rig.model;
  EXPECT_TRUE(model.isSheetPresented());
  EXPECT_EQ(model.phaseName(), "ready");
  EXPECT_EQ(model.groupedCode(), "K7M 2QX");
  EXPECT_EQ(model.joinLink(), "https://join.example.org/app/join?code=K7M2QX");
  EXPECT_EQ(model.joinLinkText(), "join.example.org/join");
  ASSERT_TRUE(model.hasQRImage());
  EXPECT_EQ(model.qrRenders(), 1);
  EXPECT_TRUE(model.buttonSharing());
  // The new code fetched the status; then every 15 s.
  EXPECT_EQ(rig.backend->statusCalls, (QList<Duration>{100ms}));
  rig.advance(100ms);
  EXPECT_TRUE(model.languagesLoaded());
  // The clock stands at 200 ms, so the polls are counted at 15.2 s and 30.2 s.
  rig.advance(15s);
  EXPECT_EQ(rig.backend->statusCalls.size(), 2);
  rig.advance(15s);
  EXPECT_EQ(rig.backend->statusCalls.size(), 3);

  // A repoint answered with the same code keeps the image; another code renders anew.
  rig.backend->shareAnswers = {QStringLiteral("K7M2QX"), QStringLiteral("ZZZ222")};
  model.serverSessionChanged(QStringLiteral("s2"));
  rig.advance(100ms);
  EXPECT_EQ(model.qrRenders(), 1);
  model.serverSessionChanged(QStringLiteral("s3"));
  rig.advance(100ms);
  EXPECT_EQ(model.qrRenders(), 2);
  EXPECT_EQ(model.groupedCode(), "ZZZ 222");
  EXPECT_EQ(rig.lines.filter("share_repoint ok").size(), 2);
  // The log may say that a share succeeded, but it must not contain the codes or the first
  // session's id.
  for (const auto& line : rig.lines) {
    EXPECT_FALSE(line.contains("K7M2QX") || line.contains("ZZZ222") || line.contains("s1"))
        << line.toStdString();
  }
}

TEST(ShareModel, RepointRetriesWaitOnTheClock) {
  Rig rig;
  rig.share();
  rig.backend->shareCalls.clear();
  rig.model->serverSessionChanged(QStringLiteral("s2"));  // every answer fails transiently
  // The clock stands at 100 ms when the repoint is sent. It fails at 200 ms and waits 1 s, giving
  // 1200; that fails at 1300 and waits 2 s, giving 3300; that fails at 3400 and waits 4 s, giving
  // 7400. The rest of the 20 s shows that no fifth attempt follows.
  rig.advance(20s);
  QList<Duration> times;
  for (const auto& [at, call] : rig.backend->shareCalls) {
    times.append(at);
    EXPECT_EQ(call.reuseCode, SharingCode::make("K7M2QX"));
  }
  // Each wait starts when the failure arrives, 100 ms after its call.
  EXPECT_EQ(times, (QList<Duration>{100ms, 1200ms, 3300ms, 7400ms}));
  // Giving up on the repoint does not take the existing share away, so the phase stays ready.
  EXPECT_EQ(rig.model->phaseName(), "ready");
  EXPECT_TRUE(rig.lines.contains("share_repoint failed network"));
}

TEST(ShareModel, TheSessionsEndClosesTheSheetOnceAndStopsEverything) {
  Rig rig;
  rig.share();
  rig.advance(100ms);
  auto& model = *rig.model;
  model.addLanguage("ja");
  EXPECT_EQ(model.languages().draft, (QList<LanguageCode>{"en", "ja"}));
  QSignalSpy presented(&model, &ShareModel::isSheetPresentedChanged);
  model.sessionStateChanged({SessionState::Ended{}});
  EXPECT_FALSE(model.isSheetPresented());
  EXPECT_EQ(presented.size(), 1);
  EXPECT_EQ(model.phaseName(), "idle");
  EXPECT_FALSE(model.hasQRImage());
  EXPECT_FALSE(model.languages().code);
  EXPECT_EQ(model.joinLink(), "");
  const auto fetched = rig.backend->statusCalls.size();
  // A minute would cover four polls of 15 s, so an unchanged count shows that polling has stopped.
  rig.advance(60s);
  EXPECT_EQ(rig.backend->statusCalls.size(), fetched);
  model.setSheetPresented(false);
  EXPECT_EQ(presented.size(), 1);
}

TEST(ShareModel, ClosingTheSheetDropsUnappliedEditsAndApplyReachesTheBackend) {
  Rig rig;
  rig.share();
  rig.advance(100ms);
  auto& model = *rig.model;
  model.addLanguage("ja");
  model.setSheetPresented(false);
  // The draft falls back to the saved list, which is why "ja" does not turn up in the apply below.
  EXPECT_EQ(model.languages().draft, (QList<LanguageCode>{"en"}));
  model.open();
  model.addLanguage("de");
  EXPECT_TRUE(model.canApply());
  model.applyLanguages();
  EXPECT_TRUE(model.isApplying());
  rig.advance(100ms);
  // Apply sends the whole draft, including the "en" that was saved before, not just the addition.
  EXPECT_EQ(rig.backend->applies, (QList<QList<LanguageCode>>{{"en", "de"}}));
  EXPECT_FALSE(model.isApplying());
  EXPECT_EQ(model.languages().saved, (QList<LanguageCode>{"en", "de"}));
  EXPECT_TRUE(rig.lines.contains("share_languages apply ok"));
}

TEST(ShareModel, ReconnectingFollowsTheSession) {
  Rig rig;
  auto& model = *rig.model;
  model.sessionStateChanged({SessionState::Connecting{}});
  EXPECT_FALSE(model.isReconnecting());
  model.sessionStateChanged({SessionState::Reconnecting{}});
  EXPECT_TRUE(model.isReconnecting());
  // Connecting is ambiguous, so the answer depends on what came before: after Reconnecting it
  // still counts as reconnecting, until Live ends it. On a first connection it does not.
  model.sessionStateChanged({SessionState::Connecting{}});
  EXPECT_TRUE(model.isReconnecting());
  model.sessionStateChanged({SessionState::Live{}});
  EXPECT_FALSE(model.isReconnecting());
}

TEST(ShareModel, ALateAnswerAfterTheModelIsGoneDoesNothing) {
  Rig rig;
  rig.model->sessionStateChanged({SessionState::Live{}});
  rig.model->serverSessionChanged(QStringLiteral("s1"));
  rig.backend->shareAnswers.append(QStringLiteral("K7M2QX"));
  rig.model->open();
  // The request is still waiting on the clock. Its answer comes 100 ms later with no model left,
  // and must not lead to a status request.
  rig.model.reset();
  rig.advance(1s);
  EXPECT_EQ(rig.backend->shareCalls.size(), 1);
  EXPECT_TRUE(rig.backend->statusCalls.isEmpty());
}

TEST(ShareModel, ACancelledCreateAsksNothingMore) {
  Rig rig;
  rig.model->sessionStateChanged({SessionState::Live{}});
  rig.model->serverSessionChanged(QStringLiteral("s1"));
  rig.backend->shareAnswers.append(QStringLiteral("K7M2QX"));
  rig.model->open();
  // Stopping arrives before the answer, so the valid code that comes 100 ms later has to be
  // dropped: the phase stays idle and no status is asked for.
  rig.model->sessionStateChanged({SessionState::Stopping{}});
  rig.advance(1s);
  EXPECT_EQ(rig.model->phaseName(), "idle");
  EXPECT_TRUE(rig.backend->statusCalls.isEmpty());
}

}  // namespace
}  // namespace quor
