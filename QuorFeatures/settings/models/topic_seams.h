#pragma once

// What the topic model needs of the sign-in service and of the live session, as small
// interfaces their owners implement.

#include "core/async/async_stream.h"
#include "core/auth/auth_types.h"
#include "core/context/soniox_context.h"
#include "core/session/session_types.h"

#include <QString>

#include <optional>

namespace quor {

class AccountStates {
 public:
  virtual ~AccountStates() = default;
  // Every sign-in state from now on, the current one first; none while signed out. Each call
  // gives its own unbounded stream.
  virtual AsyncStream<std::optional<AuthUser>> authStates() = 0;
};

class TopicSession {
 public:
  virtual ~TopicSession() = default;
  virtual SessionState state() const = 0;
  // The running or last session's request.
  virtual std::optional<SessionRequest> request() const = 0;
  // Makes `context` the session's manual context; with applyNow, hands it to a running session.
  virtual void setTopicContext(std::optional<SonioxContext> context, bool applyNow) = 0;
};

}  // namespace quor
