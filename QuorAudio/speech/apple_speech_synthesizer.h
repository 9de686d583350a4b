#pragma once

// Text to one utterance of mono float samples at the output rate. Every utterance is synthesized
// on the synthesizer's one worker thread, in the order asked; its blocks go, as they are made, to
// a second thread that converts them in one pass, so the utterance is ready almost as soon as its
// synthesis ends. Each utterance finishes exactly once: at its end, after 30 s, when a block
// cannot be kept, or when its reader stops listening.

#include "QuorAudio/speech/speech_engine.h"
#include "core/async/clock.h"
#include "core/interpreter/interpreter_interfaces.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace quor {

class AppleSpeechSynthesizer final : public SpeechSynthesizing {
 public:
  static constexpr Duration timeout = std::chrono::seconds(30);

  // `hasVoice` answers canSpeak; the timeout runs on `clock`, on the thread that calls
  // synthesize (it needs an event loop).
  AppleSpeechSynthesizer(double outputSampleRate, std::function<bool(const LanguageCode&)> hasVoice,
                         std::shared_ptr<SpeechEngine> engine,
                         Clock& clock = ContinuousClock::shared());
  // Over espeak-ng, with canSpeak from its voice list.
  static std::unique_ptr<AppleSpeechSynthesizer> live(double outputSampleRate = 48000.0);

  // Ends every utterance not yet finished without an element, and waits for the worker.
  ~AppleSpeechSynthesizer() override;
  AppleSpeechSynthesizer(const AppleSpeechSynthesizer&) = delete;
  AppleSpeechSynthesizer& operator=(const AppleSpeechSynthesizer&) = delete;

  double outputSampleRate() const { return outputSampleRate_; }

  bool canSpeak(const LanguageCode& language) const override;
  // At most one element: the whole utterance, or an error (AudioError captureFailed's text).
  SynthesizedSpeechStream synthesize(const QString& text, const LanguageCode& language,
                                     float rate) override;

  class UtteranceRun;

 private:
  // A block of an utterance for the conversion thread, or the utterance's end.
  struct Conversion {
    std::shared_ptr<UtteranceRun> run;
    std::vector<std::int16_t> block;
    bool end = false;
    bool engineFailed = false;
  };
  void work();
  void convert();
  void hand(Conversion job);

  const double outputSampleRate_;
  const std::function<bool(const LanguageCode&)> hasVoice_;
  const std::shared_ptr<SpeechEngine> engine_;
  Clock& clock_;

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<UtteranceRun>> pending_;
  bool stopping_ = false;

  std::mutex conversionMutex_;
  std::condition_variable conversionWake_;
  std::deque<Conversion> conversions_;

  std::thread worker_;
  std::thread converter_;
};

}  // namespace quor
