/*
 * Opens a WebSocket to the speech service, sends the start message and turns the incoming frames
 * into a stream of channel events. connect hands out a SonioxConnection only after the start
 * message has been sent, so audio cannot go ahead of it. The connection's constructor starts
 * receiveLoop, which shares the socket with the send methods and runs until the socket ends; it
 * then yields one Closed event and finishes the stream. Closing or destroying the connection
 * closes the socket and so ends the loop.
 */
#include "QuorRealtime/channel/soniox_channel.h"

#include "QuorRealtime/protocol/close_classifier.h"
#include "QuorRealtime/protocol/soniox_message.h"
#include "QuorRealtime/protocol/start_config_builder.h"
#include "QuorRealtime/transcript/soniox_token_mapper.h"
#include "core/log/log.h"

#include <optional>
#include <utility>
#include <variant>

namespace quor {

namespace {

ChannelSendResult toChannelResult(const WebSocketSendResult& result) {
  if (result) return {};
  return std::unexpected(ChannelTransportError{result.error().reason});
}

// Both codes are optional. The second is the service's error code or, for a refused handshake, the
// HTTP status.
void logClose(std::optional<int> closeCode, std::optional<std::int64_t> errorCode,
              CloseReason reason) {
  const QString line = CloseClassifier::closeLogLine(closeCode, errorCode, reason);
  log::notice(Log::realtime(), "%1", pub(line));
}

// Reads the socket until it ends. It holds the socket and the producer, never the connection,
// so a released connection does not keep the loop from ending when the socket goes.
QCoro::Task<void> receiveLoop(std::shared_ptr<WebSocketConnection> socket, RawMessageSink sink,
                              AsyncStream<ChannelEvent>::Continuation out) {
  std::optional<SonioxError> serviceError;
  std::optional<int> closeCode;
  while (std::optional<WebSocketEvent> event = co_await socket->events().next()) {
    if (const auto* text = std::get_if<WebSocketText>(&*event)) {
      // Called before decoding, so the sink also sees frames that cannot be decoded.
      if (sink) sink(QString::fromUtf8(text->text));
      Decoded<SonioxMessage> message = SonioxMessage::decode(text->text);
      if (!message) continue;
      // The error is not passed on at once: the consumer gets it as the reason of the later Closed
      // event. Tokens in the same frame are dropped.
      if (message->error) {
        // The last error decides how the stream is classified when it ends.
        serviceError = message->error;
        out.yield(ChannelEvent{ChannelEvent::Received{}});
        continue;
      }
      QList<TranscriptToken> tokens = SonioxTokenMapper::map(message->tokens);
      // Every decoded frame shows the stream alive, also one with nothing to show.
      if (tokens.isEmpty()) {
        out.yield(ChannelEvent{ChannelEvent::Received{}});
      } else {
        out.yield(ChannelEvent{ChannelEvent::Tokens{std::move(tokens)}});
      }
      // Yielded after the tokens, so the last text arrives before the end is reported. Reading
      // goes on until the socket closes.
      if (message->finished) out.yield(ChannelEvent{ChannelEvent::Finished{}});
    } else if (const auto* closed = std::get_if<WebSocketClosed>(&*event)) {
      // A code of 0 counts as no code, so only a real one such as 1000 reaches the classifier.
      if (closed->code && *closed->code != 0) closeCode = closed->code;
      break;
    }
  }
  // Also reached when the event stream ends without a close event; closeCode is then empty.
  const CloseReason reason = CloseClassifier::classify(closeCode, serviceError);
  logClose(closeCode, serviceError ? std::optional<std::int64_t>(serviceError->code) : std::nullopt,
           reason);
  out.yield(ChannelEvent{ChannelEvent::Closed{reason}});
  out.finish();
}

}  // namespace

QByteArray controlMessageText(ControlMessage message) {
  switch (message) {
    case ControlMessage::keepalive:
      return QByteArrayLiteral(R"({"type":"keepalive"})");
    case ControlMessage::finalize:
      return QByteArrayLiteral(R"({"type":"finalize"})");
  }
  // Reached only by a value without a case above. sendControl would send it as an empty text,
  // which is the same message endAudio sends, so a new control message needs its own case.
  return {};
}

SonioxChannel::SonioxChannel(RealtimeConfigProvider config, WebSocketTransportFactory transport,
                             RawMessageSink rawMessageSink)
    : config_(std::move(config)),
      transport_(std::move(transport)),
      rawMessageSink_(std::move(rawMessageSink)) {}

QCoro::Task<std::expected<OpenedConnection, ChannelError>> SonioxChannel::connect(
    SessionRequest request, SessionCredential credential) {
  co_return co_await connect(std::move(request), std::move(credential), CancellationToken());
}

QCoro::Task<std::expected<OpenedConnection, ChannelError>> SonioxChannel::connect(
    SessionRequest request, SessionCredential credential, CancellationToken token) {
  // Copied before the first suspension: nothing below reaches through `this`.
  const RealtimeConfigProvider configProvider = config_;
  const RawMessageSink sink = rawMessageSink_;
  const WebSocketTransportFactory factory = transport_;
  // The ticket travels in the start message only, never in the upgrade request.
  const QList<WebSocketHeader> noHeaders;

  auto opened = co_await WebSocketConnection::open(factory, credential.endpoint, noHeaders, token);
  if (!opened) {
    // Only a refusal with an HTTP status can be classified further; other failures to open count
    // as network.
    if (const auto* refused = std::get_if<WebSocketRefused>(&opened.error())) {
      const CloseReason reason = CloseClassifier::classifyHandshake(refused->httpStatus);
      logClose(std::nullopt, refused->httpStatus, reason);
      co_return std::unexpected(ChannelError::connectFailed(reason));
    }
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  }
  WebSocketConnection socket = std::move(*opened);

  std::optional<RealtimeConfig> config;
  // Asked for only once the socket is open, so a failed handshake costs no configuration request.
  if (configProvider) {
    QCoro::Task<RealtimeConfig> asked = configProvider();
    config = co_await asked;
  } else {
    config = RealtimeConfig::defaults();
  }

  const std::optional<QString> apiKey = credential.ticket;
  const auto start = StartConfigBuilder::build(request, *config, apiKey);
  // From here on the socket is open, so each failing path closes it before returning.
  if (!start) {
    socket.close();
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::badRequest));
  }
  // The token may have been cancelled while the configuration was awaited. Checked before the
  // ticket is sent.
  if (token.isCancelled()) {
    socket.close();
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  }
  const WebSocketSendResult sent = co_await socket.sendText(start->toUtf8());
  // A cancellation during the send counts as a failure even if the message went out, so no
  // connection reaches a caller that gave up.
  if (!sent || token.isCancelled()) {
    socket.close();
    co_return std::unexpected(ChannelError::connectFailed(CloseReason::network));
  }
  auto connection = std::make_shared<SonioxConnection>(std::move(socket), sink);
  co_return OpenedConnection{std::move(connection)};
}

SonioxConnection::SonioxConnection(WebSocketConnection socket, RawMessageSink rawMessageSink)
    : socket_(std::make_shared<WebSocketConnection>(std::move(socket))) {
  // The loop starts before the caller holds the connection, so events are buffered without a limit
  // until they are read.
  auto [events, continuation] = AsyncStream<ChannelEvent>::make(StreamBuffering::unbounded());
  events_ = std::move(events);
  // Detached on purpose: the loop ends when the socket does.
  receiveLoop(socket_, std::move(rawMessageSink), std::move(continuation));
}

// The loop holds its own reference to the socket, so releasing the connection would not end it
// without this close.
SonioxConnection::~SonioxConnection() { socket_->close(); }

QCoro::Task<ChannelSendResult> SonioxConnection::sendAudio(QByteArray pcm) {
  // The local reference keeps the socket alive if the connection is released while the send is
  // suspended; nothing after that uses the connection.
  const std::shared_ptr<WebSocketConnection> socket = socket_;
  const WebSocketSendResult result = co_await socket->sendBinary(std::move(pcm));
  co_return toChannelResult(result);
}

QCoro::Task<ChannelSendResult> SonioxConnection::sendControl(ControlMessage message) {
  const std::shared_ptr<WebSocketConnection> socket = socket_;
  const WebSocketSendResult result = co_await socket->sendText(controlMessageText(message));
  co_return toChannelResult(result);
}

// An empty text message marks the end of the audio. The socket stays open, so the remaining tokens
// can still arrive.
QCoro::Task<ChannelSendResult> SonioxConnection::endAudio() {
  const std::shared_ptr<WebSocketConnection> socket = socket_;
  const QByteArray empty;
  const WebSocketSendResult result = co_await socket->sendText(empty);
  co_return toChannelResult(result);
}

void SonioxConnection::close() { socket_->close(); }

}  // namespace quor
