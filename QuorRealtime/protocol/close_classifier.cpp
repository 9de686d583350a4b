/*
 * Reduces a service error's code, a WebSocket close code or a refused handshake's HTTP status to
 * one CloseReason, and formats the log line for a close.
 */
#include "QuorRealtime/protocol/close_classifier.h"

namespace quor {

namespace {

// Service error codes and refused-upgrade statuses share one table.
CloseReason fromServiceStatus(std::int64_t status) {
  switch (status) {
    case 400:
      return CloseReason::badRequest;
    case 401:
    case 402:
    case 403:
      return CloseReason::serviceUnavailable;
    case 413:
      return CloseReason::streamMaxDuration;
    case 429:
      return CloseReason::serverBusy;
    default:
      // Any unlisted status, such as 500 or 503, counts as a network loss.
      return CloseReason::network;
  }
}

}  // namespace

CloseReason CloseClassifier::classify(std::optional<int> wsCloseCode,
                                      const std::optional<SonioxError>& error) {
  // A service error outranks the close code: error 429 with close code 1000 gives serverBusy, not
  // finished.
  if (error) return fromServiceStatus(error->code);
  // A missing close code becomes -1, which matches no case and so yields network.
  switch (wsCloseCode.value_or(-1)) {
    case 1000:
      return CloseReason::finished;
    case 4000:
      return CloseReason::invalidCredential;
    case 4002:
      return CloseReason::sessionReplaced;
    case 4004:
      return CloseReason::streamMaxDuration;
    case 4005:
      return CloseReason::serverBusy;
    default:
      return CloseReason::network;
  }
}

CloseReason CloseClassifier::classifyHandshake(int httpStatus) {
  return fromServiceStatus(httpStatus);
}

QString CloseClassifier::closeLogLine(std::optional<int> wsCloseCode,
                                      std::optional<std::int64_t> errorCode, CloseReason reason) {
  // Missing values still print, as code=-1 and error=0.
  return QStringLiteral("ws_closed code=%1 error=%2 reason=%3")
      .arg(wsCloseCode.value_or(-1))
      .arg(errorCode.value_or(0))
      .arg(toString(reason));
}

}  // namespace quor
