#pragma once

// A channel that plays back a recording of service frames instead of talking to the service:
// previews and demonstrations run the whole session path from it, with no network and no
// credential.
//
// The recording is UTF-8 text, one service text frame per line (empty lines skipped), as the
// live channel's raw message sink sees them.

#include "core/async/async_stream.h"
#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/session/session_types.h"

#include <QUrl>

#include <qcoro/qcorotask.h>

#include <chrono>
#include <expected>

namespace quor {

class ReplayChannel final : public TranslationChannel {
 public:
  // The pace the preview uses.
  static constexpr Duration kPreviewInterval = std::chrono::milliseconds(100);
  // The preview conversation shipped with the application.
  static QUrl previewRecordingUrl();

  // `fileURL`: a file or "qrc:" URL. `interval`: the pause after each frame that produced tokens;
  // zero or less means none. The clock paces the pauses and must outlive every connection.
  ReplayChannel(QUrl fileURL, Duration interval, Clock& clock = ContinuousClock::shared());

  const QUrl& fileURL() const { return fileURL_; }
  Duration interval() const { return interval_; }

  // Never fails; request and credential are ignored. Every connection plays the file from its
  // start, beginning at once.
  QCoro::Task<std::expected<OpenedConnection, ChannelError>> connect(
      SessionRequest request, SessionCredential credential) override;

 private:
  QUrl fileURL_;
  Duration interval_;
  Clock* clock_;
};

// One playback. Its events are the recording's token batches, then Finished and
// Closed(finished) at the recording's finished frame; a recording without one ends the stream
// with no Closed at all. Audio and control messages are accepted and discarded.
class ReplayConnection final : public ChannelConnection {
 public:
  // Starts the playback on this thread, which must run a Qt event loop while pauses are due.
  ReplayConnection(QUrl fileURL, Duration interval, Clock& clock);
  // Stops the playback: nobody reads its events any more.
  ~ReplayConnection() override = default;

  AsyncStream<ChannelEvent>& events() override { return events_; }
  QCoro::Task<ChannelSendResult> sendAudio(QByteArray pcm) override;
  QCoro::Task<ChannelSendResult> sendControl(ControlMessage message) override;
  QCoro::Task<ChannelSendResult> endAudio() override;
  // Ends the playback before its next frame, without a Closed event. Any thread.
  void close() override { replayTask_.cancel(); }

 private:
  AsyncStream<ChannelEvent> events_;
  TaskHandle replayTask_;  // declared last: it feeds events_
};

}  // namespace quor
