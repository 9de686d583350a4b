// The batcher of context changes on a manual time line, with an engine stand-in whose answers
// the test gives.

#include "QuorFeatures/live/models/pending_context_apply.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <vector>

namespace quor {
namespace {

using namespace std::chrono_literals;
using Manual = ContextChange::Manual;

SonioxContext ctx(const char* text) {
  SonioxContext c;
  c.text = QString::fromLatin1(text);
  return c;
}

// Answers each apply when the test says so.
struct Engine {
  // One apply as the engine received it. The continuation is the way to wake the coroutine that
  // waits for this answer.
  struct Call {
    ContextChange change;
    int session;
    AsyncStream<ContextApplyResult>::Continuation reply;
  };
  std::vector<Call> calls;

  // The function keeps a pointer to this engine, so the engine must stay at its address as long as
  // a batcher can call it.
  PendingContextApply::Apply apply() {
    return [this](ContextChange change, int session) { return answer(this, change, session); };
  }
  // A static coroutine with self as a parameter: pointer, change and session are held in the
  // coroutine's own frame and stay valid while it is suspended, without leaning on the lambda that
  // called it.
  static QCoro::Task<ContextApplyResult> answer(Engine* self, ContextChange change, int session) {
    auto [stream, continuation] = AsyncStream<ContextApplyResult>::make();
    // Recorded before the first suspension. QCoro tasks start running when called, so a test can
    // read calls right after the trigger, without turning the event loop.
    self->calls.push_back({std::move(change), session, continuation});
    auto result = co_await stream.next();
    // A stream that ends without a value counts as an answer for a stale session.
    co_return result.value_or(ContextApplyResult::staleSession);
  }
  // Answers the newest call, so at least one must have been made. Draining the events lets the
  // batcher handle the result before the test goes on.
  void reply(ContextApplyResult result) {
    calls.back().reply.yield(result);
    testing::drainEvents();
  }
};

// The batcher comes last because its callbacks use the clock, the engine and the counter: those
// are built before it and destroyed after it. Time moves only when a test changes now.
struct Rig {
  Duration now{};
  Engine engine;
  int announced = 0;
  PendingContextApply batcher{30s, [this] { return now; }, engine.apply(), [this] { ++announced; }};

  // The session number is given first, then the live state. With nothing queued, this sends
  // nothing.
  void live(int session = 1) {
    batcher.sessionStarted(session);
    batcher.stateChanged(SessionState{SessionState::Live{}});
  }
};

TEST(PendingContextApply, FlushRuleTable) {
  struct Row {
    const char* name;
    bool batch;
    bool inFlight;
    bool live;
    bool line;
    // The age is added to the clock after the batch was queued. sent leaves out the earlier apply
    // of the in-flight row.
    Duration age;
    bool sent;
  };
  const Row rows[] = {
      {"no batch", false, false, true, false, 0s, false},
      {"apply in flight", true, true, true, false, 0s, false},
      {"not live", true, false, false, false, 0s, false},
      {"live and quiet", true, false, true, false, 0s, true},
      {"line, young batch", true, false, true, true, 29s, false},
      {"line, batch at the limit", true, false, true, true, 30s, true},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    Rig rig;
    rig.batcher.sessionStarted(1);
    // This row needs an apply that is still open. Live and without a line, "first" goes out at
    // once and is not answered, so "change" has to wait behind it.
    if (row.inFlight) {
      rig.batcher.stateChanged(SessionState{SessionState::Live{}});
      rig.batcher.setManual(Manual::set(ctx("first")));
      ASSERT_EQ(rig.engine.calls.size(), 1u);
    }
    // The line is set before the batch and the live state. Otherwise the rows with a line would
    // send as soon as the state turned live, before any age was added.
    rig.batcher.liveLineChanged(row.line);
    if (row.batch) rig.batcher.setManual(Manual::set(ctx("change")));
    rig.batcher.stateChanged(row.live ? SessionState{SessionState::Live{}}
                                      : SessionState{SessionState::Connecting{}});
    rig.now += row.age;
    rig.batcher.flushIfDue();
    // For the quiet row the batch may leave at the state change or at the flush, but it must leave
    // just once. At 29 s the line still holds the batch; at 30 s the limit is reached.
    EXPECT_EQ(rig.engine.calls.size(), (row.inFlight ? 1u : 0u) + (row.sent ? 1u : 0u));
  }
}

TEST(PendingContextApply, ALineHoldsTheBatchUntilItEndsOrThirtySecondsPass) {
  Rig rig;
  rig.live();
  rig.batcher.liveLineChanged(true);
  rig.batcher.setManual(Manual::set(ctx("m")));
  rig.now += 10s;
  rig.batcher.flushIfDue();
  EXPECT_TRUE(rig.engine.calls.empty());
  // The end of the line sends the batch by itself, after 10 s and without another flush.
  rig.batcher.liveLineChanged(false);
  ASSERT_EQ(rig.engine.calls.size(), 1u);

  rig.engine.reply(ContextApplyResult::accepted);
  rig.batcher.liveLineChanged(true);
  rig.batcher.setManual(Manual::set(ctx("n")));
  // The age counts from this batch, not from the first one: queued at 10 s, "n" leaves at 40 s on
  // the clock, in step 30. The bound of 31 ends the loop if nothing is sent.
  for (int second = 1; second <= 31 && rig.engine.calls.size() == 1; ++second) {
    rig.now += 1s;
    rig.batcher.flushIfDue();
    if (rig.engine.calls.size() == 2) {
      EXPECT_EQ(second, 30);
    }
  }
  EXPECT_EQ(rig.engine.calls.size(), 2u);
}

TEST(PendingContextApply, AGeneratedAndAManualChangeTravelTogether) {
  Rig rig;
  rig.batcher.sessionStarted(4);
  // The session has started but is not live, so both changes gather in one batch, and turning live
  // sends them in a single call.
  rig.batcher.submitAI(ctx("ai"), 4);
  rig.batcher.setManual(Manual::set(ctx("manual")));
  rig.batcher.stateChanged(SessionState{SessionState::Live{}});
  ASSERT_EQ(rig.engine.calls.size(), 1u);
  EXPECT_EQ(rig.engine.calls[0].change, (ContextChange{Manual::set(ctx("manual")), ctx("ai")}));
  EXPECT_EQ(rig.engine.calls[0].session, 4);
  rig.engine.reply(ContextApplyResult::accepted);
  EXPECT_EQ(rig.announced, 1);
}

TEST(PendingContextApply, NotLiveRequeuesUnderTheNewerManualChangeAndKeepsTheOlderAge) {
  Rig rig;
  rig.live();
  // The generated part is queued and sent at 5 s. The manual change at 8 s finds that apply still
  // open and starts a new batch.
  rig.now = 5s;
  rig.batcher.submitAI(ctx("ai"), 1);
  ASSERT_EQ(rig.engine.calls.size(), 1u);
  rig.now = 8s;
  rig.batcher.setManual(Manual::set(ctx("newer")));
  // The refused change goes back beneath the waiting one: its generated part returns, the newer
  // manual part stays, and the earlier time of 5 s is kept, so the age limit is not pushed back.
  rig.engine.reply(ContextApplyResult::notLive);
  ASSERT_TRUE(rig.batcher.batch());
  EXPECT_EQ(rig.batcher.batch()->manual, Manual::set(ctx("newer")));
  EXPECT_EQ(rig.batcher.batch()->ai, ctx("ai"));
  EXPECT_EQ(rig.batcher.batch()->since, 5s);
  // Waits for the next live state, no retry loop.
  EXPECT_EQ(rig.engine.calls.size(), 1u);
  rig.batcher.stateChanged(SessionState{SessionState::Live{}});
  EXPECT_EQ(rig.engine.calls.size(), 2u);
}

TEST(PendingContextApply, WithdrawingDropsOnlyTheGeneratedPartAndIsNeverAnnounced) {
  Rig rig;
  rig.batcher.sessionStarted(1);
  rig.batcher.submitAI(ctx("ai"), 1);
  rig.batcher.withdrawAI();
  // Nothing but the generated part was waiting, so the whole batch disappears.
  EXPECT_FALSE(rig.batcher.batch());

  rig.batcher.submitAI(ctx("ai"), 1);
  // Clearing the manual context is a change in its own right, so a batch holding it outlives the
  // withdrawal.
  rig.batcher.setManual(Manual::set(std::nullopt));
  rig.batcher.withdrawAI();
  ASSERT_TRUE(rig.batcher.batch());
  EXPECT_EQ(rig.batcher.batch()->ai, std::nullopt);

  // Withdrawn while the apply was on its way: accepted, but not announced.
  rig.batcher.submitAI(ctx("late"), 1);
  rig.batcher.stateChanged(SessionState{SessionState::Live{}});
  ASSERT_EQ(rig.engine.calls.size(), 1u);
  rig.batcher.withdrawAI();
  rig.engine.reply(ContextApplyResult::accepted);
  EXPECT_EQ(rig.announced, 0);
}

TEST(PendingContextApply, LateResultsOfAnotherSessionOrGenerationAreIgnored) {
  Rig rig;
  // With no session started, no number can match, and the context is dropped instead of being kept
  // for later.
  rig.batcher.submitAI(ctx("before any session"), 3);
  EXPECT_FALSE(rig.batcher.batch());

  rig.live(1);
  rig.batcher.submitAI(ctx("old"), 1);
  ASSERT_EQ(rig.engine.calls.size(), 1u);
  // Number 0 is not the running session 1, so this leaves no trace in the batch checked below.
  rig.batcher.submitAI(ctx("stale number"), 0);
  // The new session begins while the apply of session 1 is still open. The answer that follows
  // belongs to the old one and must neither announce anything nor leave the batcher busy.
  rig.batcher.sessionStarted(2);
  rig.engine.reply(ContextApplyResult::accepted);
  EXPECT_EQ(rig.announced, 0);
  EXPECT_FALSE(rig.batcher.isApplying());

  rig.batcher.stateChanged(SessionState{SessionState::Live{}});
  // Live and idle, so this is sent at once, and the next state arrives while the apply is open.
  rig.batcher.setManual(Manual::set(ctx("m")));
  rig.batcher.stateChanged(SessionState{SessionState::Stopping{}});
  rig.engine.reply(ContextApplyResult::accepted);
  EXPECT_FALSE(rig.batcher.batch());
}

TEST(PendingContextApply, ABatchSurvivesAPauseAndIsSentWhenLiveAgain) {
  Rig rig;
  rig.live();
  // Pausing does not end the session. The change made meanwhile is kept, a flush does not send it,
  // and the next live state does.
  rig.batcher.stateChanged(SessionState{SessionState::Paused{PauseReason::user}});
  rig.batcher.setManual(Manual::set(ctx("m")));
  rig.batcher.flushIfDue();
  EXPECT_TRUE(rig.engine.calls.empty());
  rig.batcher.stateChanged(SessionState{SessionState::Live{}});
  EXPECT_EQ(rig.engine.calls.size(), 1u);
}

}  // namespace
}  // namespace quor
