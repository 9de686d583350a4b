/*
 * Plays a recorded file through the same interface as a live connection. connect makes a
 * ReplayConnection, whose constructor creates the event stream and starts the replay coroutine on
 * its producing end. replay reads the whole file, decodes and maps it line by line, and yields the
 * token batches with a pause after each. Each return path of replay finishes the stream, so a
 * reader is not left waiting when the file cannot be read.
 */
#include "QuorRealtime/replay/replay_channel.h"

#include "QuorRealtime/protocol/soniox_message.h"
#include "QuorRealtime/transcript/soniox_token_mapper.h"
#include "core/async/sleep.h"
#include "core/text/text.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <optional>
#include <utility>

namespace quor {

namespace {

// Gives the path QFile can open: "qrc:/a/b" becomes ":/a/b", and a URL without a scheme is taken
// as a plain path. Other schemes give an empty string, which readRecording treats as unreadable.
QString localPath(const QUrl& url) {
  if (url.scheme() == QLatin1String("qrc")) return QLatin1Char(':') + url.path();
  if (url.isLocalFile()) return url.toLocalFile();
  return url.scheme().isEmpty() ? url.path() : QString();
}

// The recording's bytes, when it can be read as UTF-8 text.
std::optional<QByteArray> readRecording(const QUrl& url) {
  const QString path = localPath(url);
  if (path.isEmpty()) return std::nullopt;
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  QByteArray bytes = file.readAll();
  // readAll has no failure result of its own, so the file's error state is checked too; a
  // recording read only in part is not played.
  if (file.error() != QFileDevice::NoError || !text::decodeUtf8Strict(bytes)) return std::nullopt;
  return bytes;
}

// The parameters are taken by value because they must live in the coroutine's frame across the
// pauses. The clock is only pointed to, so it has to outlive the playback.
QCoro::Task<void> replay(QUrl url, Duration interval, Clock* clock,
                         AsyncStream<ChannelEvent>::Continuation out, CancellationToken token) {
  const std::optional<QByteArray> recording = readRecording(url);
  if (!recording) {
    out.finish();
    co_return;
  }
  const QList<QByteArray> lines = recording->split('\n');
  for (const QByteArray& line : lines) {
    if (line.isEmpty()) continue;
    if (token.isCancelled()) break;
    const Decoded<SonioxMessage> message = SonioxMessage::decode(line);
    // A line that does not decode is passed over and the playback goes on with the next one.
    if (!message) continue;
    if (message->finished) {
      // The finished frame ends the playback; tokens it carries are not played.
      out.yield(ChannelEvent{ChannelEvent::Finished{}});
      out.yield(ChannelEvent{ChannelEvent::Closed{CloseReason::finished}});
      break;
    }
    QList<TranscriptToken> tokens = SonioxTokenMapper::map(message->tokens);
    // A frame with nothing to show, such as an error frame or one holding only "<end>", costs
    // neither an event nor a pause.
    if (tokens.isEmpty()) continue;
    out.yield(ChannelEvent{ChannelEvent::Tokens{std::move(tokens)}});
    if (interval > Duration::zero()) {
      // Cut short by close(): the next line's check ends the playback.
      co_await sleep(*clock, interval, token);
    }
  }
  // Reached after the finished frame, after a cancellation and at the end of the file; only the
  // first of these has sent Closed.
  out.finish();
}

}  // namespace

QUrl ReplayChannel::previewRecordingUrl() {
  return QUrl(QStringLiteral("qrc:/quor/replay/preview_session.jsonl"));
}

ReplayChannel::ReplayChannel(QUrl fileURL, Duration interval, Clock& clock)
    : fileURL_(std::move(fileURL)), interval_(interval), clock_(&clock) {}

QCoro::Task<std::expected<OpenedConnection, ChannelError>> ReplayChannel::connect(
    SessionRequest, SessionCredential) {
  auto connection = std::make_shared<ReplayConnection>(fileURL_, interval_, *clock_);
  co_return OpenedConnection{std::move(connection)};
}

ReplayConnection::ReplayConnection(QUrl fileURL, Duration interval, Clock& clock) {
  // Unbounded, because the playback starts in this constructor, before the caller can read any
  // event.
  auto [events, continuation] = AsyncStream<ChannelEvent>::make(StreamBuffering::unbounded());
  events_ = std::move(events);
  // The lambda is not a coroutine itself: it passes copies to replay, whose frame then owns them,
  // so the captures need not outlive the call.
  replayTask_ = TaskHandle::start([url = std::move(fileURL), interval, clock = &clock,
                                   out = std::move(continuation)](CancellationToken token) {
    return replay(url, interval, clock, out, std::move(token));
  });
}

QCoro::Task<ChannelSendResult> ReplayConnection::sendAudio(QByteArray) {
  co_return ChannelSendResult{};
}

QCoro::Task<ChannelSendResult> ReplayConnection::sendControl(ControlMessage) {
  co_return ChannelSendResult{};
}

QCoro::Task<ChannelSendResult> ReplayConnection::endAudio() { co_return ChannelSendResult{}; }

}  // namespace quor
