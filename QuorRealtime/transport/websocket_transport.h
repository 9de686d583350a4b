#pragma once

// The websocket seam of the realtime engine: one connection to one URL, with the facts the
// speech service's close rules need (the HTTP status of a refused upgrade, whether a close frame
// arrived and with which code).

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

namespace quor {

struct WebSocketHeader {
  QByteArray name;
  QByteArray value;  // may carry a ticket or token: never logged
  bool operator==(const WebSocketHeader&) const = default;
};

// Why an open did not reach the websocket stage (or the upgrade failed for a reason other than a
// refusal with an HTTP status).
enum class WebSocketFailure {
  invalidUrl,      // not a ws/wss URL with a host
  invalidHeader,   // a header name or value with control characters
  insecureScheme,  // ws to a host other than loopback; refused before any connection attempt
  unreachable,     // name resolution or TCP connect failed
  tls,             // TLS handshake failed, including an untrusted certificate or a wrong host
  handshake,       // the upgrade failed without an HTTP status to report
  timedOut,
  cancelled,  // close() before the socket opened
};

QString toString(WebSocketFailure failure);

// How an open stream ended.
enum class WebSocketEndCause {
  closeFrame,  // the peer's close frame arrived (code may still be absent: a frame without status)
  dropped,     // the connection went away without a close frame
  messageTooBig  // an incoming message exceeded the limit; the stream was failed
};

QString toString(WebSocketEndCause cause);

// Outcomes of open(); exactly one of the first three comes first.
struct WebSocketOpened {
  bool operator==(const WebSocketOpened&) const = default;
};
struct WebSocketRefused {
  int httpStatus = 0;
  bool operator==(const WebSocketRefused&) const = default;
};
struct WebSocketFailed {
  WebSocketFailure failure = WebSocketFailure::handshake;
  QString reason;  // short description, free of URL query and header values
  bool operator==(const WebSocketFailed&) const = default;
};
// Messages of an open stream.
struct WebSocketText {
  QByteArray text;
  bool operator==(const WebSocketText&) const = default;
};
struct WebSocketBinary {
  QByteArray data;
  bool operator==(const WebSocketBinary&) const = default;
};
// The end of an open stream, once and last.
struct WebSocketClosed {
  std::optional<int> code;  // the close code received; absent when none arrived
  WebSocketEndCause cause = WebSocketEndCause::dropped;
  bool operator==(const WebSocketClosed&) const = default;
};

using WebSocketEvent = std::variant<WebSocketOpened, WebSocketRefused, WebSocketFailed,
                                    WebSocketText, WebSocketBinary, WebSocketClosed>;

// True for the events after which nothing else is delivered.
bool isTerminal(const WebSocketEvent& event);

// Receives every event of one transport in order, on the transport's I/O thread. It is never
// called after a terminal event, nor once the transport has been destroyed. It must not destroy
// the transport from inside the call.
using WebSocketEventSink = std::function<void(WebSocketEvent)>;

struct WebSocketSendError {
  QString reason;
  bool operator==(const WebSocketSendError&) const = default;
};
using WebSocketSendResult = std::expected<void, WebSocketSendError>;
// Called once on the I/O thread when the frame has been written or has failed, also when the
// transport has been destroyed meanwhile (the frame then fails).
using WebSocketSendCompletion = std::function<void(WebSocketSendResult)>;

struct WebSocketTransportOptions {
  std::chrono::milliseconds openTimeout{60'000};  // resolution, connect, TLS and upgrade together
  std::chrono::milliseconds closeTimeout{5'000};  // how long our close waits for the peer's answer
  std::size_t maxMessageBytes = 1 << 20;
  QByteArray extraCaPem{};  // trusted beside the system store (a test server's own certificate)
};

class WebSocketTransport {
 public:
  virtual ~WebSocketTransport() = default;

  // Starts the connection; the outcome arrives on the sink. wss always, ws only to loopback
  // hosts. Only the first call counts.
  virtual void open(const QUrl& url, const QList<WebSocketHeader>& headers) = 0;

  // Queue one frame; any thread, in call order, never two writes in flight. A frame sent before
  // the stream opened or after it ended fails.
  virtual void sendText(QByteArray text, WebSocketSendCompletion done = {}) = 0;
  virtual void sendBinary(QByteArray data, WebSocketSendCompletion done = {}) = 0;

  // Ends the stream with close code 1001 and no reason; returns at once. Before the socket has
  // opened it abandons the open (WebSocketFailure::cancelled). Destroying the transport does the
  // same.
  virtual void close() = 0;
};

std::unique_ptr<WebSocketTransport> makeWebSocketTransport(WebSocketEventSink sink,
                                                           WebSocketTransportOptions options = {});

// Loopback by name ("localhost") or by address (127.0.0.0/8, ::1).
bool isLoopbackHost(const QString& host);

}  // namespace quor
