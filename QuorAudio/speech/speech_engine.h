#pragma once

// The text-to-speech engine behind the speech synthesizer: one utterance at a time, on the
// synthesizer's worker thread, delivering 16-bit mono blocks as they are made. Tests substitute
// a scripted engine for the cases a real one cannot produce (stalls, failures).

#include "core/session/languages.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>

namespace quor {

class SpeechEngine {
 public:
  // Takes each block as it is synthesized; an empty block only asks whether to go on. Answering
  // false stops the utterance at once.
  using Sink = std::function<bool(std::span<const std::int16_t>)>;

  virtual ~SpeechEngine() = default;

  // Samples per second of every block.
  virtual double sampleRate() const = 0;
  // Whether a voice for the language exists; any thread.
  virtual bool hasVoice(const LanguageCode& language) const = 0;
  // Worker thread only. `rate` is a multiple of the voice's normal rate. False when the engine
  // failed; a sink that stopped it is no failure.
  virtual bool speak(const QString& text, const LanguageCode& language, float rate,
                     const Sink& sink) = 0;
};

}  // namespace quor
