/*
 * Tests a session's state against the ones that count as active; a state not named here, such as a
 * later addition, is inactive.
 */
#include "interpreter_seams.h"

namespace quor {

bool isActiveSession(const SessionState& state) {
  return state.is<SessionState::Paused>() || state.is<SessionState::Reconnecting>() ||
         state.is<SessionState::Preparing>() || state.is<SessionState::Connecting>() ||
         state.is<SessionState::Live>() || state.is<SessionState::Rotating>();
}

}  // namespace quor
