/*
 * Asks the session to stop once, awaits that, then polls its state against a deadline on the given
 * clock before calling the restart function. The handle's two functions hold only a guarded
 * pointer, so a session destroyed midway reads as a default state and no longer holds the restart.
 */
#include "stop_session_then_restart.h"

#include "QuorFeatures/live/models/live_session_model.h"
#include "core/async/sleep.h"

#include <QPointer>

namespace quor {

bool RestartRules::isActive(const SessionState& state) {
  return state.is<SessionState::Preparing>() || state.is<SessionState::Connecting>() ||
         state.is<SessionState::Live>() || state.is<SessionState::Rotating>() ||
         state.is<SessionState::Paused>() || state.is<SessionState::Reconnecting>();
}

bool RestartRules::holdsRestart(const SessionState& state) {
  return isActive(state) || state.is<SessionState::Stopping>();
}

SessionHandle SessionHandle::of(LiveSessionModel* session) {
  QPointer<LiveSessionModel> model = session;
  return {
      [model] { return model ? model->state() : SessionState{}; },
      [model]() -> QCoro::Task<void> {
        if (!model) co_return;
        auto stopping = model->stop();
        co_await std::move(stopping);
      },
  };
}

QCoro::Task<void> stopSessionThenRestart(SessionHandle session, Clock& clock, Duration timeout,
                                         std::function<void()> restart, CancellationToken token) {
  // The parameter lives in the coroutine's frame, so this reference stays valid across
  // suspensions; the clock is the caller's and must outlive the task.
  const auto restartOnce = [&restart] {
    if (restart) restart();
  };
  const auto state = [&session] { return session.state ? session.state() : SessionState{}; };
  if (!RestartRules::isActive(state())) {
    restartOnce();
    co_return;
  }
  if (session.stop) {
    auto stopping = session.stop();
    co_await std::move(stopping);
  }
  // Counted from after the stop has returned: 5 s in 20 ms steps gives about 250 polls at most.
  const Instant deadline = clock.now() + timeout;
  while (RestartRules::holdsRestart(state()) && clock.now() < deadline) {
    const Instant next = clock.now() + RestartRules::kPollInterval;
    auto sleeping = sleepUntil(clock, next, token);
    // A false result ends only the wait; the restart below still runs.
    if (!co_await std::move(sleeping)) break;
  }
  restartOnce();
}

}  // namespace quor
