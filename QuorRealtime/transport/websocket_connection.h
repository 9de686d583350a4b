#pragma once

// The consumer's side of a websocket: opened by a coroutine, messages read from a stream on the
// consumer's thread, sends awaited there too.
//
//   auto opened = co_await WebSocketConnection::open(factory, url, headers, token);
//   if (!opened) { ... refused or failed ... }
//   co_await opened->sendText(startMessage);
//   while (auto event = co_await opened->events().next()) { ... text, binary, then closed ... }

#include "QuorRealtime/transport/websocket_transport.h"
#include "core/async/async_stream.h"
#include "core/async/cancellation.h"

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>
#include <variant>

namespace quor {

using WebSocketTransportFactory =
    std::function<std::unique_ptr<WebSocketTransport>(WebSocketEventSink)>;

// The real transport with these options.
WebSocketTransportFactory beastWebSocketFactory(WebSocketTransportOptions options = {});

using WebSocketOpenError = std::variant<WebSocketRefused, WebSocketFailed>;

class WebSocketConnection {
 public:
  // Cancelling `token` while the upgrade is pending abandons it: the result is WebSocketFailed
  // with WebSocketFailure::cancelled.
  // A value, not a pointer (the g++ 12 coroutine rule, core/async/task.h).
  static QCoro::Task<std::expected<WebSocketConnection, WebSocketOpenError>> open(
      WebSocketTransportFactory factory, QUrl url, QList<WebSocketHeader> headers,
      CancellationToken token = {});

  // Destroying it closes with 1001 unless the stream has ended already.
  WebSocketConnection(WebSocketConnection&&) noexcept = default;
  WebSocketConnection& operator=(WebSocketConnection&&) noexcept = default;

  // WebSocketText and WebSocketBinary in arrival order, then one WebSocketClosed; then the
  // stream ends. One reader.
  AsyncStream<WebSocketEvent>& events() { return events_; }

  // Resume on the awaiting thread once the frame is written or has failed.
  QCoro::Task<WebSocketSendResult> sendText(QByteArray text);
  QCoro::Task<WebSocketSendResult> sendBinary(QByteArray data);

  // Sends close 1001 and returns at once; the end arrives on events().
  void close() { transport_->close(); }

 private:
  WebSocketConnection(std::unique_ptr<WebSocketTransport> transport,
                      AsyncStream<WebSocketEvent> events)
      : events_(std::move(events)), transport_(std::move(transport)) {}

  AsyncStream<WebSocketEvent> events_;
  std::unique_ptr<WebSocketTransport> transport_;  // destroyed first: it feeds events_
};

}  // namespace quor
