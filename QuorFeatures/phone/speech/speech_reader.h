#pragma once

// Reads one line at a time on the device's own output. A new line replaces the one in progress
// without reporting it; every other end (finished, cancelled, stop()) calls onFinish once. An
// utterance that reports neither finish nor cancel within its watchdog bound counts as cancelled,
// so a synthesizer that goes quiet cannot keep the meeting's microphone gated. GUI thread.
//
//   SpeechReader reader(synthesizer, [](const LanguageCode& l) { return voices.has(l); },
//                       sleepOn(ContinuousClock::shared()));
//   reader.onFinish = [&] { next(); };
//   reader.speak(u"Xin chào"_s, LanguageCode("vi"));

#include "phone_sleep.h"
#include "system_speech_synthesizer.h"

#include "core/async/task.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace quor {

class SpeechReader : public QObject {
  Q_OBJECT

 public:
  // The watchdog's bound: a base plus an allowance per character, well above the slowest voice.
  static constexpr Duration watchdogBase = std::chrono::seconds(10);
  static constexpr Duration watchdogPerCharacter = std::chrono::milliseconds(150);
  static Duration watchdogBound(const QString& text);

  SpeechReader(std::shared_ptr<SystemSpeechSynthesizer> synthesizer,
               std::function<bool(const LanguageCode&)> hasVoice, PhoneSleep sleep,
               QObject* parent = nullptr);
  ~SpeechReader() override;

  std::function<void()> onFinish;

  void speak(const QString& text, const LanguageCode& language);
  void stop();
  bool canSpeak(const LanguageCode& language) const { return hasVoice_ && hasVoice_(language); }
  bool isSpeaking() const { return isSpeaking_; }

  // The synthesizer's reports, on the GUI thread; for any other utterance than the current one
  // they change nothing.
  void utteranceEnded(SystemSpeechSynthesizer::Utterance utterance);

 private:
  void finishCurrent();
  QCoro::Task<void> watch(SystemSpeechSynthesizer::Utterance utterance, Duration bound,
                          CancellationToken token);

  std::shared_ptr<SystemSpeechSynthesizer> synthesizer_;
  std::function<bool(const LanguageCode&)> hasVoice_;
  PhoneSleep sleep_;
  bool isSpeaking_ = false;
  std::optional<SystemSpeechSynthesizer::Utterance> current_;
  TaskHandle watchdog_;
};

}  // namespace quor
