/*
 * Answers without any connection: subscribing fails with notConfigured, and the event and state
 * streams arrive already finished, so a reader's loop ends instead of waiting.
 */
#include "QuorTranslate/unconfigured_assistant_stream.h"

namespace quor {

namespace {

template <typename T>
AsyncStream<T> finishedStream() {
  auto [stream, continuation] = AsyncStream<T>::make(StreamBuffering::unbounded());
  continuation.finish();
  // A structured binding is not moved implicitly on return, hence the explicit move.
  return std::move(stream);
}

}  // namespace

QCoro::Task<std::expected<void, AssistantStreamFailure>>
UnconfiguredAssistantStream::ensureSubscribed(QString /*uid*/,
                                              std::chrono::milliseconds /*timeout*/) {
  co_return std::unexpected(AssistantStreamFailure::notConfigured);
}

QCoro::Task<AssistantStreamEvents> UnconfiguredAssistantStream::events() {
  co_return finishedStream<AssistantStreamEvent>();
}

QCoro::Task<AssistantStreamStates> UnconfiguredAssistantStream::states() {
  co_return finishedStream<AssistantStreamState>();
}

// The co_return makes this empty body a coroutine.
QCoro::Task<void> UnconfiguredAssistantStream::disconnect() { co_return; }

}  // namespace quor
