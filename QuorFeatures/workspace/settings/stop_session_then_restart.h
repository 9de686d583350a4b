#pragma once

// The settings window's confirmed restart: an active live session is stopped first and waited
// for, then the application restarts exactly once, on every path.
//
//   co_await stopSessionThenRestart(SessionHandle::of(&session), clock, 5s, [&] { restart(); });

#include "core/async/cancellation.h"
#include "core/async/clock.h"
#include "core/session/session_types.h"

#include <qcoro/qcorotask.h>

#include <chrono>
#include <functional>

namespace quor {

class LiveSessionModel;

namespace RestartRules {
// Preparing, connecting, live, rotating, paused or reconnecting: what the restart prompt calls a
// running session.
bool isActive(const SessionState& state);
// Whether the restart still waits after asking the session to stop: also while it is stopping,
// since the service's last words are committed then.
bool holdsRestart(const SessionState& state);
inline constexpr auto kPollInterval = std::chrono::milliseconds(20);
inline constexpr auto kStopTimeout = std::chrono::seconds(5);
}  // namespace RestartRules

// What the restart needs of the live session.
struct SessionHandle {
  std::function<SessionState()> state;
  std::function<QCoro::Task<void>()> stop;

  // Reads and stops `session` while it lives; afterwards it counts as idle.
  static SessionHandle of(LiveSessionModel* session);
};

// Not active: restart at once. Otherwise stop, then poll every 20 ms until the session has ended
// or `timeout` after the stop returned, then restart. Cancelling ends the wait early.
QCoro::Task<void> stopSessionThenRestart(SessionHandle session, Clock& clock, Duration timeout,
                                         std::function<void()> restart,
                                         CancellationToken token = {});

}  // namespace quor
