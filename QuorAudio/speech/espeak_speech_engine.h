#pragma once

// espeak-ng as the speech engine. The library is one global instance per process and not
// re-entrant, so every instance of this class shares it and serialises its utterances.

#include "QuorAudio/speech/speech_engine.h"

#include <QString>
#include <QStringList>

namespace quor {

class EspeakSpeechEngine final : public SpeechEngine {
 public:
  // espeak-ng's normal and highest speaking rates, in words per minute.
  static constexpr int normalWordsPerMinute = 175;
  static constexpr int maximumWordsPerMinute = 450;

  // Initialises the library on first use; isUsable() tells whether that worked.
  EspeakSpeechEngine();

  bool isUsable() const;
  // What is missing when the library or one of its calls is ("library missing: ..."), else empty.
  static QString missingLibrary();
  double sampleRate() const override;
  bool hasVoice(const LanguageCode& language) const override;
  bool speak(const QString& text, const LanguageCode& language, float rate,
             const Sink& sink) override;

  // The languages of the installed voices, as espeak-ng names them ("en-us", "vi", "cmn").
  static QStringList voiceLanguages();
  // The words per minute for a rate multiple: capped at the maximum, with no floor of our own.
  static int wordsPerMinute(float rate);
};

}  // namespace quor
