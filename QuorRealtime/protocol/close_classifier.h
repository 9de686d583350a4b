#pragma once

// Why a speech stream ended, from the service's error frame, the websocket close code or the
// HTTP status of a refused upgrade, and the one log line that records it.

#include "QuorRealtime/protocol/soniox_message.h"
#include "core/session/session_types.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace quor {

struct CloseClassifier {
  // An error received on the stream decides; only without one does the close code count.
  static CloseReason classify(std::optional<int> wsCloseCode,
                              const std::optional<SonioxError>& error);
  // The reason for a refused websocket upgrade.
  static CloseReason classifyHandshake(int httpStatus);
  // "ws_closed code=<code or -1> error=<code or 0> reason=<case>".
  static QString closeLogLine(std::optional<int> wsCloseCode, std::optional<std::int64_t> errorCode,
                              CloseReason reason);
};

}  // namespace quor
