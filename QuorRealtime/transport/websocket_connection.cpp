/*
 * Turns the callback-based transport into coroutines. Opening feeds the transport's events into an
 * unbounded stream and waits for the first one, which decides between a connection and an error.
 * The connection takes over both transport and stream, and the stream then starts with whatever
 * follows the opening event. Each send suspends its coroutine until the transport answers the
 * completion.
 */
#include "QuorRealtime/transport/websocket_connection.h"

#include "core/async/resume.h"

#include <coroutine>
#include <mutex>
#include <optional>

namespace quor {

namespace {

// Awaits one send's completion, which arrives on the transport's I/O thread.
class SendAwaiter {
 public:
  SendAwaiter(WebSocketTransport& transport, bool binary, QByteArray data)
      : transport_(transport), binary_(binary), data_(std::move(data)) {}

  bool await_ready() const noexcept { return false; }

  void await_suspend(std::coroutine_handle<> handle) {
    // The waker must exist before the send starts, as the completion can run on the I/O thread
    // before this function returns. The callback shares the state, so it stays valid even if the
    // awaiter is gone by then.
    state_->waker = detail::Waker::forCurrentThread(handle);
    auto done = [state = state_](WebSocketSendResult result) {
      {
        std::lock_guard lock(state->mutex);
        state->result = std::move(result);
      }
      state->waker->wake(true);
    };
    if (binary_) {
      transport_.sendBinary(std::move(data_), std::move(done));
    } else {
      transport_.sendText(std::move(data_), std::move(done));
    }
  }

  WebSocketSendResult await_resume() {
    std::lock_guard lock(state_->mutex);
    return state_->result.value_or(
        std::unexpected(WebSocketSendError{QStringLiteral("send was not answered")}));
  }

 private:
  struct State {
    std::mutex mutex;
    std::optional<WebSocketSendResult> result;
    std::shared_ptr<detail::Waker> waker;  // set before the send starts, read only after
  };

  WebSocketTransport& transport_;
  bool binary_;
  QByteArray data_;
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace

WebSocketTransportFactory beastWebSocketFactory(WebSocketTransportOptions options) {
  return [options = std::move(options)](WebSocketEventSink sink) {
    // The options are copied for each call, so one factory can make several transports.
    return makeWebSocketTransport(std::move(sink), options);
  };
}

QCoro::Task<std::expected<WebSocketConnection, WebSocketOpenError>> WebSocketConnection::open(
    WebSocketTransportFactory factory, QUrl url, QList<WebSocketHeader> headers,
    CancellationToken token) {
  auto [events, continuation] = AsyncStream<WebSocketEvent>::make(StreamBuffering::unbounded());
  std::unique_ptr<WebSocketTransport> transport =
      factory([continuation = std::move(continuation)](WebSocketEvent event) {
        // Determined before the event is moved away. The terminal event is still yielded, and only
        // then does the stream finish.
        const bool last = isTerminal(event);
        continuation.yield(std::move(event));
        if (last) continuation.finish();
      });
  WebSocketTransport* raw = transport.get();
  // The transport is thread-safe, and the registration ends before the transport does.
  CancellationRegistration onCancel = token.onCancel([raw] { raw->close(); });
  transport->open(url, headers);

  std::optional<WebSocketEvent> first = co_await events.next();
  // From here on, cancelling the token no longer closes the connection.
  onCancel.reset();
  // The stream ended without delivering any event.
  if (!first) {
    co_return std::unexpected(WebSocketOpenError(
        WebSocketFailed{WebSocketFailure::handshake, QStringLiteral("no answer to the open")}));
  }
  if (auto* refused = std::get_if<WebSocketRefused>(&*first)) {
    co_return std::unexpected(WebSocketOpenError(*refused));
  }
  if (auto* failed = std::get_if<WebSocketFailed>(&*first)) {
    co_return std::unexpected(WebSocketOpenError(*failed));
  }
  if (token.isCancelled()) {
    // Opened just as the caller gave up: it still must not get a live socket.
    co_return std::unexpected(WebSocketOpenError(
        WebSocketFailed{WebSocketFailure::cancelled, QStringLiteral("cancelled while opening")}));
  }
  // Every earlier return destroys the transport, which closes its session; only this one passes it
  // on.
  co_return WebSocketConnection(std::move(transport), std::move(events));
}

// Named awaiters (the g++ 12 coroutine rule, core/async/task.h).
QCoro::Task<WebSocketSendResult> WebSocketConnection::sendText(QByteArray text) {
  SendAwaiter awaiter(*transport_, false, std::move(text));
  co_return co_await awaiter;
}

QCoro::Task<WebSocketSendResult> WebSocketConnection::sendBinary(QByteArray data) {
  SendAwaiter awaiter(*transport_, true, std::move(data));
  co_return co_await awaiter;
}

}  // namespace quor
