#include "QuorAudio/speech/espeak_speech_engine.h"

#include "core/library/late_library.h"
#include "core/log/log.h"

#include <espeak-ng/speak_lib.h>

#include <QByteArray>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>
#include <thread>

namespace quor {

namespace {

// espeak-ng's calls, resolved when the library is first needed rather than linked: loading it
// with the program would lengthen every start, also of those that never speak.
struct Api {
  decltype(espeak_Initialize)* initialize = nullptr;
  decltype(espeak_SetSynthCallback)* setSynthCallback = nullptr;
  decltype(espeak_ListVoices)* listVoices = nullptr;
  decltype(espeak_SetVoiceByProperties)* setVoiceByProperties = nullptr;
  decltype(espeak_SetVoiceByName)* setVoiceByName = nullptr;
  decltype(espeak_SetParameter)* setParameter = nullptr;
  decltype(espeak_Synth)* synth = nullptr;
};

const LateCalls<Api>& espeak() {
  return lateCalls<Api>("libespeak-ng.so.1", [](LateLibrary& library, Api& calls) {
    return library.resolve(calls.initialize, "espeak_Initialize") &&
           library.resolve(calls.setSynthCallback, "espeak_SetSynthCallback") &&
           library.resolve(calls.listVoices, "espeak_ListVoices") &&
           library.resolve(calls.setVoiceByProperties, "espeak_SetVoiceByProperties") &&
           library.resolve(calls.setVoiceByName, "espeak_SetVoiceByName") &&
           library.resolve(calls.setParameter, "espeak_SetParameter") &&
           library.resolve(calls.synth, "espeak_Synth");
  });
}

struct Library {
  std::mutex mutex;  // one utterance at a time, whichever thread asks
  const Api* api = nullptr;
  int sampleRate = 0;
  QStringList languages;
};

int synthCallback(short* wav, int count, espeak_EVENT* events) {
  if (wav == nullptr) return 0;  // end of the utterance
  const auto* sink = events ? static_cast<const SpeechEngine::Sink*>(events->user_data) : nullptr;
  if (sink == nullptr) return 0;
  const std::span<const std::int16_t> block(reinterpret_cast<const std::int16_t*>(wav),
                                            static_cast<std::size_t>(std::max(count, 0)));
  return (*sink)(block) ? 0 : 1;
}

Library& library() {
  static Library* lib = [] {
    auto* l = new Library;
    // Without the library there are no voices. Without its data files espeak-ng would end the
    // process; here it only leaves no voices.
    l->api = espeak().calls;
    if (l->api == nullptr) {
      log::error(Log::audio(), "speech_library_missing %1", pub(espeak().missing));
      return l;
    }
    const int rate =
        l->api->initialize(AUDIO_OUTPUT_SYNCHRONOUS, 100, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate > 0) {
      l->sampleRate = rate;
      l->api->setSynthCallback(synthCallback);
      const espeak_VOICE** voices = l->api->listVoices(nullptr);
      for (const espeak_VOICE** v = voices; v && *v; ++v) {
        // A list of (priority byte, name, NUL), ended by a zero priority.
        const char* p = (*v)->languages;
        while (p && *p != 0) {
          const char* name = p + 1;
          l->languages.append(QString::fromLatin1(name).toLower());
          p = name + std::strlen(name) + 1;
        }
      }
      l->languages.removeDuplicates();
    }
    return l;
  }();
  return *lib;
}

bool matches(const QString& voiceLanguage, const QString& code) {
  if (voiceLanguage == code) return true;
  const qsizetype dash = voiceLanguage.indexOf(u'-');
  return dash > 0 && QStringView(voiceLanguage).left(dash) == code;
}

// The library reads every voice's file as it starts, which takes a while: on a thread of its own,
// so that the program's start does not wait for it. Whatever needs it first waits instead; the
// program's end waits for the thread.
void startLibrary() {
  static std::jthread starting([] { library(); });
}

}  // namespace

EspeakSpeechEngine::EspeakSpeechEngine() { startLibrary(); }

bool EspeakSpeechEngine::isUsable() const { return library().sampleRate > 0; }

QString EspeakSpeechEngine::missingLibrary() { return QString::fromStdString(espeak().missing); }

double EspeakSpeechEngine::sampleRate() const { return library().sampleRate; }

QStringList EspeakSpeechEngine::voiceLanguages() { return library().languages; }

bool EspeakSpeechEngine::hasVoice(const LanguageCode& language) const {
  const QString code = language.rawValue.toLower();
  if (code.isEmpty()) return false;
  const QStringList& all = library().languages;
  return std::any_of(all.begin(), all.end(), [&](const QString& l) { return matches(l, code); });
}

int EspeakSpeechEngine::wordsPerMinute(float rate) {
  const double wpm = static_cast<double>(rate) * normalWordsPerMinute;
  if (!(wpm > 0)) return 0;  // espeak-ng applies its own floor
  return static_cast<int>(std::lround(std::min(wpm, double(maximumWordsPerMinute))));
}

bool EspeakSpeechEngine::speak(const QString& text, const LanguageCode& language, float rate,
                               const Sink& sink) {
  Library& lib = library();
  if (lib.sampleRate <= 0) return false;
  std::lock_guard lock(lib.mutex);

  const QByteArray code = language.rawValue.toLatin1();
  espeak_VOICE wanted{};
  wanted.languages = code.constData();
  // Without a voice for the language the default voice speaks, not the one used last.
  if (code.isEmpty() || lib.api->setVoiceByProperties(&wanted) != EE_OK) {
    lib.api->setVoiceByName("en");
  }
  lib.api->setParameter(espeakRATE, wordsPerMinute(rate), 0);

  const QByteArray utf8 = text.toUtf8();
  // espeak-ng's callback context is not const.
  auto* context = const_cast<Sink*>(&sink);
  const espeak_ERROR result =
      lib.api->synth(utf8.constData(), static_cast<size_t>(utf8.size()) + 1, 0, POS_CHARACTER, 0,
                     espeakCHARS_UTF8, nullptr, context);
  return result == EE_OK;
}

}  // namespace quor
