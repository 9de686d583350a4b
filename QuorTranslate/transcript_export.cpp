#include "QuorTranslate/transcript_export.h"

#include "core/log/log.h"

#include <QSaveFile>

namespace quor {

namespace {

bool isFinished(const SessionState& state) {
  return state.is<SessionState::Idle>() || state.is<SessionState::Ended>() ||
         state.is<SessionState::Failed>();
}

}  // namespace

TranscriptExport::TranscriptExport(std::function<SessionState()> state,
                                   std::function<QString()> text, QString path, QObject* parent)
    : QObject(parent), state_(std::move(state)), text_(std::move(text)), path_(std::move(path)) {
  running_ = state_ && !isFinished(state_());
}

void TranscriptExport::sessionStateChanged() {
  if (!state_) return;
  const bool running = !isFinished(state_());
  const bool ended = running_ && !running;
  running_ = running;
  if (running) ended_ = false;
  if (ended) {
    ended_ = true;
    write();
  }
}

void TranscriptExport::transcriptChanged() {
  // A transcript cleared for the next session leaves the last one's file as it is.
  if (ended_ && text_ && !text_().isEmpty()) write();
}

bool TranscriptExport::write() {
  QSaveFile file(path_);
  const QByteArray bytes = text_ ? text_().toUtf8() : QByteArray();
  if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    // The path and the system's reason stay private: both may name the user's folders.
    log::error(Log::app(), "transcript_export_failed %1", file.errorString());
    return false;
  }
  written_ = true;
  return true;
}

bool TranscriptExport::writeOnQuit() {
  if (written_ && text_ && text_().isEmpty()) return true;
  return write();
}

}  // namespace quor
