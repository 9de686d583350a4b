#pragma once

// The live speech-service channel: one websocket per stream, the start message first, audio as
// binary frames, and everything the service sends turned into channel events that end with
// exactly one Closed.

#include "QuorRealtime/transport/websocket_connection.h"
#include "core/async/async_stream.h"
#include "core/async/cancellation.h"
#include "core/config/app_config.h"
#include "core/session/session_types.h"

#include <QByteArray>
#include <QString>

#include <qcoro/qcorotask.h>

#include <expected>
#include <functional>
#include <memory>

namespace quor {

// The recogniser settings current at the time of asking (the remote app configuration's).
using RealtimeConfigProvider = std::function<QCoro::Task<RealtimeConfig>()>;

// Sees the text of every frame the service sends, before it is decoded. It carries the user's
// transcript: for diagnostics and recordings only, never in a release build.
using RawMessageSink = std::function<void(const QString&)>;

// The wire text of a control message: {"type":"keepalive"} or {"type":"finalize"}.
QByteArray controlMessageText(ControlMessage message);

class SonioxChannel final : public TranslationChannel {
 public:
  // `config` is asked once per connection, after the socket has opened.
  explicit SonioxChannel(RealtimeConfigProvider config,
                         WebSocketTransportFactory transport = beastWebSocketFactory(),
                         RawMessageSink rawMessageSink = {});

  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(
      SessionRequest request, SessionCredential credential) override;

  // As connect(); cancelling `token` before the start message has gone out abandons the stream
  // (connectFailed(network)) and leaves no socket behind.
  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(SessionRequest request,
                                                                     SessionCredential credential,
                                                                     CancellationToken token);

 private:
  const RealtimeConfigProvider config_;
  const WebSocketTransportFactory transport_;
  const RawMessageSink rawMessageSink_;
};

// One open stream. The receive loop runs on the thread that connected, which must run a Qt
// event loop; sends may be awaited there while events() is read.
class SonioxConnection final : public ChannelConnection {
 public:
  // Starts the receive loop over `socket`.
  SonioxConnection(WebSocketConnection socket, RawMessageSink rawMessageSink);
  // Closes the socket with 1001 unless it has gone already.
  ~SonioxConnection() override;
  SonioxConnection(const SonioxConnection&) = delete;
  SonioxConnection& operator=(const SonioxConnection&) = delete;

  AsyncStream<ChannelEvent>& events() override { return events_; }
  QCoro::Task<ChannelSendResult> sendAudio(QByteArray pcm) override;
  QCoro::Task<ChannelSendResult> sendControl(ControlMessage message) override;
  // One empty text frame.
  QCoro::Task<ChannelSendResult> endAudio() override;
  // Close code 1001, no reason; the Closed event follows once the socket has gone.
  void close() override;

 private:
  // Shared with the receive loop, which reads its events while we send on it.
  std::shared_ptr<WebSocketConnection> socket_;
  AsyncStream<ChannelEvent> events_;
};

}  // namespace quor
