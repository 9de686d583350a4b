/*
 * Picks the placeholder stream when there are no channel server settings, and otherwise builds the
 * real one with two callbacks: one gets a channel subscription authorised by the backend, the
 * other writes the stream's lines to the log.
 */
#include "QuorTranslate/wiring/assistant_stream_wiring.h"

#include "QuorTranslate/unconfigured_assistant_stream.h"
#include "api/endpoints/broadcasting_auth.h"
#include "core/log/log.h"
#include "stream/reverb_assistant_stream.h"

namespace quor {

namespace {

// Everything is taken by value so that it lives in the coroutine's frame across the suspension; a
// reference could dangle once the caller has returned.
QCoro::Task<std::expected<ReverbAuthorization, QString>> authorizeChannel(APIClient api,
                                                                          QString socketId,
                                                                          QString channelName) {
  auto asking = channelAuthorization(api, std::move(socketId), std::move(channelName));
  auto answer = co_await std::move(asking);
  // The backend's own error is dropped, so the stream sees this one text for any failed request.
  if (!answer) co_return std::unexpected(QStringLiteral("broadcasting authorisation failed"));
  co_return ReverbAuthorization{*answer};
}

}  // namespace

std::shared_ptr<AssistantStreaming> makeAssistantStream(const std::optional<ReverbSettings>& reverb,
                                                        const APIClient& api) {
  if (!reverb) return std::make_shared<UnconfiguredAssistantStream>();
  ReverbAuthorize authorize = [api](QString socketId, QString channelName) {
    return authorizeChannel(api, std::move(socketId), std::move(channelName));
  };
  auto log = [](const QString& line) { log::notice(Log::assistant(), "%1", pub(line)); };
  return ReverbAssistantStream::make(ReverbClient::live(*reverb), std::move(authorize),
                                     std::move(log));
}

}  // namespace quor
