/*
 * Checks the interpreter's footer button in two steps: InterpreterFooter::make picks label,
 * action, enabled state and reason from the mode and the block, and perform turns the action into
 * calls on a target. The first test is a plain table of inputs and results. The second records the
 * calls by name and keeps the model's operations waiting on a stream, so it sees both their order
 * and when the returned handle finishes.
 */
#include "QuorFeatures/interpreter/models/interpreter_footer.h"

#include "core/async/async_stream.h"
#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using B = InterpreterBlock;
using A = InterpreterFooter::Action;

// While the mode is on, the button is an enabled stop whatever the block, so the user can get out;
// the block only adds a reason. While it is off, a bad pair or no direction disables start, and
// the other blocks put a usable action in its place.
TEST(InterpreterFooter, ButtonAndReasonFollowTheStateAndTheBlock) {
  struct Case {
    bool enabled;
    std::optional<B> block;
    InterpreterFooter expected;
  };
  const auto reason = [](const char* key) { return std::optional(QString::fromLatin1(key)); };
  const Case cases[] = {
      {true, std::nullopt, {"desktop.interpreter.stop", A::stop, true, std::nullopt}},
      {true,
       B::virtualMicMissing,
       {"desktop.interpreter.stop", A::stop, true, reason("desktop.interpreter.reason.noDriver")}},
      {false, std::nullopt, {"desktop.interpreter.start", A::start, true, std::nullopt}},
      {false,
       B::invalidPair,
       {"desktop.interpreter.start", A::start, false, reason("desktop.interpreter.reason.pair")}},
      {false,
       B::noDirection,
       {"desktop.interpreter.start", A::start, false,
        reason("desktop.interpreter.reason.direction")}},
      {false,
       B::virtualMicMissing,
       {"desktop.interpreter.footer.install", A::promptDriver, true,
        reason("desktop.interpreter.reason.noDriver")}},
      {false,
       B::virtualMicOutdated,
       {"desktop.interpreter.footer.update", A::promptDriver, true,
        reason("desktop.interpreter.reason.outdated")}},
      {false,
       B::systemAudioDenied,
       {"desktop.interpreter.footer.permission", A::openSystemAudioSettings, true,
        reason("desktop.interpreter.reason.permission")}},
  };
  for (const auto& c : cases) EXPECT_EQ(InterpreterFooter::make(c.enabled, c.block), c.expected);
}

TEST(InterpreterFooter, ActionsCloseThePopoverOnlyWhenTheyLeaveIt) {
  struct Case {
    A action;
    // The expected calls in order. The past form, such as "started", is added only after the test
    // lets the operation go on.
    std::vector<std::string> calls;
    // True when the handle must stay unfinished until the operation is released; opening the
    // settings has nothing to wait for.
    bool runsTask;
  };
  const Case cases[] = {
      {A::start, {"start", "started"}, true},
      {A::stop, {"stop", "stopped"}, true},
      {A::promptDriver, {"hide", "start", "started"}, true},
      {A::openSystemAudioSettings, {"hide", "settings"}, false},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    // Each model operation waits for the test to let it finish.
    auto [release, releasing] = AsyncStream<int>::make();
    const auto operation = [&](const char* name, const char* done) -> QCoro::Task<void> {
      calls.emplace_back(name);
      auto next = release.next();
      (void)co_await std::move(next);
      calls.emplace_back(done);
    };
    InterpreterFooterTarget target{
        .start = [&] { return operation("start", "started"); },
        .stop = [&] { return operation("stop", "stopped"); },
        .setConfigPresented = [&](bool shown) { calls.emplace_back(shown ? "show" : "hide"); },
        .openSystemAudioSettings = [&] { calls.emplace_back("settings"); },
    };
    TaskHandle task = perform(c.action, target);
    testing::drainEvents();
    // The operation runs under the handle: not cancelled behind the caller's back, and done
    // only when the operation is.
    EXPECT_FALSE(task.isCancelled());
    EXPECT_EQ(task.isFinished(), !c.runsTask);
    // One value is enough, since an action begins at most one operation. For the settings action
    // it stays unread.
    releasing.yield(1);
    EXPECT_TRUE(testing::pumpUntil([&] { return task.isFinished(); }));
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace quor
