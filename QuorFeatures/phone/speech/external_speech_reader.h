#pragma once

// Reads one line at a time by synthesizing it and playing the samples through a player whose
// output echo cancellation removes from the microphone. A replaced or stopped line never reports
// its end; any other end (last chunk, a refused chunk, no player, a failed synthesis) calls
// onFinish once. A new line waits until the player has finished stopping. GUI thread.

#include "core/async/task.h"
#include "core/interpreter/interpreter_interfaces.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace quor {

class ExternalSpeechReader : public QObject {
  Q_OBJECT

 public:
  using Playback = std::function<std::shared_ptr<EchoCancelledPlayback>()>;

  ExternalSpeechReader(std::shared_ptr<SpeechSynthesizing> synthesizer, Playback playback,
                       QObject* parent = nullptr);

  std::function<void()> onFinish;

  bool hasPlayer() const { return playback_ && playback_() != nullptr; }
  bool canSpeak(const LanguageCode& language) const { return synthesizer_->canSpeak(language); }
  void speak(const QString& text, const LanguageCode& language);
  void stop();
  bool isSpeaking() const { return isSpeaking_; }
  QCoro::Task<void> setEchoCancellation(bool on);

  // Resumes once the latest stop of the player has completed (at once when none is running).
  QCoro::Task<void> stopped() const;

 private:
  static QCoro::Task<void> read(QPointer<ExternalSpeechReader> self,
                                std::shared_ptr<SpeechSynthesizing> synthesizer, QString text,
                                LanguageCode language, int generation,
                                std::shared_ptr<TaskHandle> stopping, CancellationToken token);

  std::shared_ptr<SpeechSynthesizing> synthesizer_;
  Playback playback_;
  bool isSpeaking_ = false;
  TaskHandle task_;
  int generation_ = 0;
  // Shared with the readings that wait for it; each stop waits for the one before.
  std::shared_ptr<TaskHandle> stopping_;
};

}  // namespace quor
