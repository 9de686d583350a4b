/*
 * Checks how CloseClassifier turns numbers into a CloseReason, without a socket or an event loop.
 * One table pairs the close code of a stream with an error code, a second takes the HTTP status of
 * a refused upgrade, and the last test fixes the exact text of the log line. The rows don't depend
 * on one another, and a mismatch doesn't stop the rows after it, because the checks are EXPECT and
 * not ASSERT.
 */
#include "QuorRealtime/protocol/close_classifier.h"

#include <gtest/gtest.h>

namespace quor {
namespace {

// The one table of how a stream's end and a refused upgrade are classified.
TEST(CloseClassifier, ErrorDecidesBeforeTheCloseCode) {
  struct Case {
    std::optional<int> closeCode;
    std::optional<std::int64_t> errorCode;
    CloseReason expected;
  };
  // 4002 alone is sessionReplaced, but 4002 together with error 413 is streamMaxDuration. An error
  // of 0 still counts as an error, so {4000, 0} gives network and not invalidCredential.
  const Case cases[] = {
      {1000, std::nullopt, CloseReason::finished},
      {4000, std::nullopt, CloseReason::invalidCredential},
      {4002, std::nullopt, CloseReason::sessionReplaced},
      {4004, std::nullopt, CloseReason::streamMaxDuration},
      {4005, std::nullopt, CloseReason::serverBusy},
      {1001, std::nullopt, CloseReason::network},
      {1011, std::nullopt, CloseReason::network},
      {4001, std::nullopt, CloseReason::network},
      {std::nullopt, std::nullopt, CloseReason::network},
      {1000, 400, CloseReason::badRequest},
      {1000, 401, CloseReason::serviceUnavailable},
      {std::nullopt, 402, CloseReason::serviceUnavailable},
      {4005, 403, CloseReason::serviceUnavailable},
      {1000, 413, CloseReason::streamMaxDuration},
      {4002, 413, CloseReason::streamMaxDuration},
      {1000, 429, CloseReason::serverBusy},
      {1000, 503, CloseReason::network},
      {4000, 0, CloseReason::network},
  };
  for (const auto& c : cases) {
    // An absent error has to stay an empty optional. Wrapped as an error with code 0, it would
    // turn the row {1000, none} from finished into network.
    const auto error =
        c.errorCode ? std::optional<SonioxError>(SonioxError{*c.errorCode}) : std::nullopt;
    EXPECT_EQ(CloseClassifier::classify(c.closeCode, error), c.expected)
        << c.closeCode.value_or(-1) << " " << c.errorCode.value_or(-1);
  }
}

TEST(CloseClassifier, RefusedUpgradeStatus) {
  const std::pair<int, CloseReason> cases[] = {
      {400, CloseReason::badRequest},
      {401, CloseReason::serviceUnavailable},
      {402, CloseReason::serviceUnavailable},
      {403, CloseReason::serviceUnavailable},
      {413, CloseReason::streamMaxDuration},
      {429, CloseReason::serverBusy},
      {500, CloseReason::network},
      {503, CloseReason::network},
      {200, CloseReason::network},
  };
  for (const auto& [status, expected] : cases) {
    EXPECT_EQ(CloseClassifier::classifyHandshake(status), expected) << status;
  }
}

TEST(CloseClassifier, LogLine) {
  EXPECT_EQ(CloseClassifier::closeLogLine(1000, 429, CloseReason::serverBusy),
            "ws_closed code=1000 error=429 reason=serverBusy");
  // An absent close code is printed as -1, an absent error as 0.
  EXPECT_EQ(CloseClassifier::closeLogLine(std::nullopt, std::nullopt, CloseReason::network),
            "ws_closed code=-1 error=0 reason=network");
  EXPECT_EQ(CloseClassifier::closeLogLine(std::nullopt, 401, CloseReason::serviceUnavailable),
            "ws_closed code=-1 error=401 reason=serviceUnavailable");
}

}  // namespace
}  // namespace quor
