#pragma once

// A synthesizer that speaks on the device's own output and names each utterance, so its owner
// can tell the report of the line it is waiting for from the late report of one it replaced.
// Reports may arrive on any thread.

#include "core/async/task.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "core/session/languages.h"

#include <QString>

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

namespace quor {

class SystemSpeechSynthesizer {
 public:
  using Utterance = std::uint64_t;
  struct Reports {
    std::function<void(Utterance)> finished;
    std::function<void(Utterance)> cancelled;
  };

  virtual ~SystemSpeechSynthesizer() = default;
  virtual void setReports(Reports reports) = 0;
  // Starts speaking at once.
  virtual Utterance speak(const QString& text, const LanguageCode& language) = 0;
  // Stops at the immediate boundary; the utterance then reports cancelled.
  virtual void stopSpeaking() = 0;
};

// Speaks by synthesizing with a SpeechSynthesizing service (espeak-ng) and playing the samples
// through `play` (the interpreter's "to me" output). A language without a voice is spoken with
// the default voice. GUI thread.
class SynthesizedSpeechPlayer final : public SystemSpeechSynthesizer {
 public:
  using Play = std::function<QCoro::Task<bool>(SynthesizedSpeech)>;
  using StopPlayback = std::function<QCoro::Task<void>()>;

  static const LanguageCode& defaultVoice();

  SynthesizedSpeechPlayer(std::shared_ptr<SpeechSynthesizing> synthesizer, Play play,
                          StopPlayback stopPlayback = {});

  void setReports(Reports reports) override { reports_ = std::move(reports); }
  Utterance speak(const QString& text, const LanguageCode& language) override;
  void stopSpeaking() override;

 private:
  QCoro::Task<void> run(Utterance id, SynthesizedSpeechStream stream, CancellationToken token);

  std::shared_ptr<SpeechSynthesizing> synthesizer_;
  Play play_;
  StopPlayback stopPlayback_;
  Reports reports_;
  Utterance last_ = 0;
  std::optional<Utterance> speaking_;
  TaskHandle task_;
  TaskHandle stopTask_;
};

}  // namespace quor
