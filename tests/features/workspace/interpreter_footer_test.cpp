/*
 * Checks how the interpreter footer is chosen and carried out. InterpreterFooter::make turns the
 * enabled flag and an optional block into a label key, an action, a flag and an optional reason.
 * perform then runs such an action through a target of closures, which here write down the order
 * they were called in.
 */
#include "QuorFeatures/workspace/models/interpreter_footer.h"

#include "tests/support/event_loop.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

using B = InterpreterBlock;
using A = InterpreterFooter::Action;

TEST(InterpreterFooter, ButtonAndReasonFollowTheStateAndTheBlock) {
  struct Case {
    bool enabled;
    std::optional<B> block;
    InterpreterFooter expected;
  };
  const auto reason = [](const char* key) { return std::optional(QString::fromLatin1(key)); };
  // The running state wins over the block: with virtualMicMissing an enabled footer still offers
  // stop and merely adds the reason, while a disabled one turns to promptDriver. A bad pair or a
  // missing direction keeps start but sets the flag to false; the driver and permission blocks
  // swap in an action and keep it true.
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
    std::vector<std::string> calls;
  };
  // The order matters: the popover is hidden before the start or the settings call. Plain start
  // and stop leave it alone.
  const Case cases[] = {
      {A::start, {"start"}},
      {A::stop, {"stop"}},
      {A::promptDriver, {"hide", "start"}},
      {A::openSystemAudioSettings, {"hide", "settings"}},
  };
  for (const auto& c : cases) {
    std::vector<std::string> calls;
    // The closures hold calls by reference and are coroutines in part, so the events have to be
    // drained while this iteration's calls and target still exist.
    InterpreterFooterTarget target{
        .start = [&]() -> QCoro::Task<void> {
          calls.push_back("start");
          co_return;
        },
        .stop = [&]() -> QCoro::Task<void> {
          calls.push_back("stop");
          co_return;
        },
        .setConfigPresented = [&](bool shown) { calls.push_back(shown ? "show" : "hide"); },
        .openSystemAudioSettings = [&] { calls.push_back("settings"); },
    };
    perform(c.action, target);
    testing::drainEvents();
    EXPECT_EQ(calls, c.calls);
  }
}

}  // namespace
}  // namespace quor
