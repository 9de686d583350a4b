#pragma once

// Fakes of the readers' seams: a synthesizer whose utterances the test ends, a synthesizing
// service that makes one chunk per word, a recording player, and a capture of the audio log.

#include "QuorFeatures/phone/speech/system_speech_synthesizer.h"
#include "core/interpreter/interpreter_interfaces.h"
#include "tests/support/event_loop.h"

#include <QLoggingCategory>
#include <QStringList>
#include <QTimer>

#include <optional>
#include <set>
#include <vector>

namespace quor::testing {

// Speaks nothing; the test decides when an utterance ends.
class FakeSystemSynthesizer final : public SystemSpeechSynthesizer {
 public:
  struct Spoken {
    Utterance id;
    QString text;
    QString language;
  };
  void setReports(Reports r) override { reports = std::move(r); }
  Utterance speak(const QString& text, const LanguageCode& language) override {
    spoken.push_back({++last, text, language.rawValue});
    active = last;
    return last;
  }
  void stopSpeaking() override {
    ++stops;
    if (active && reports.cancelled) reports.cancelled(*active);
    active.reset();
  }
  // The synthesizer reports the end of the utterance it is speaking.
  void finish() {
    if (!active) return;
    const Utterance id = *active;
    active.reset();
    if (reports.finished) reports.finished(id);
    drainEvents();
  }
  Reports reports;
  std::vector<Spoken> spoken;
  std::optional<Utterance> active;
  Utterance last = 0;
  int stops = 0;
};

// Synthesizes one chunk per word of the text.
class FakeSynthesizing final : public SpeechSynthesizing {
 public:
  bool canSpeak(const LanguageCode& language) const override {
    return voices.contains(language.rawValue);
  }
  SynthesizedSpeechStream synthesize(const QString& text, const LanguageCode& language,
                                     float) override {
    asked.push_back(text + u'@' + language.rawValue);
    auto [stream, continuation] = SynthesizedSpeechStream::make();
    auto produce = [text, fail = fail, continuation = std::move(continuation)]() mutable {
      for (const QString& word : text.split(u' ', Qt::SkipEmptyParts)) {
        SynthesizedSpeech chunk;
        chunk.samples = std::vector<float>(static_cast<std::size_t>(word.size()), 0.5F);
        chunk.sampleRate = 48000;
        continuation.yield(std::move(chunk));
      }
      if (fail) continuation.yield(std::unexpected(SynthesisError{QStringLiteral("broken")}));
      continuation.finish();
    };
    // Like the real synthesizer, the audio comes later, from the event loop.
    QTimer::singleShot(0, std::move(produce));
    return std::move(stream);
  }
  std::set<QString> voices{QStringLiteral("de"), QStringLiteral("en")};
  std::vector<QString> asked;
  bool fail = false;
};

// Plays at once unless told to hold; records what it is asked.
class FakePlayback final : public EchoCancelledPlayback {
 public:
  QCoro::Task<void> setEchoCancellation(bool on) override {
    calls << (on ? QStringLiteral("ec:on") : QStringLiteral("ec:off"));
    co_return;
  }
  QCoro::Task<bool> play(SynthesizedSpeech speech) override {
    calls << QStringLiteral("play:%1").arg(speech.samples.size());
    co_return accept;
  }
  QCoro::Task<void> stop() override {
    calls << QStringLiteral("stop");
    co_return;
  }
  QStringList calls;
  bool accept = true;
};

// Captures the lines written to the "audio" category.
class AudioLog {
 public:
  AudioLog() {
    instance() = this;
    previous_ = qInstallMessageHandler(
        [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
          if (context.category &&
              QByteArrayView(context.category) == QByteArrayView("io.quortech.translate.audio")) {
            instance()->lines << text;
            return;
          }
          if (instance()->previous_) instance()->previous_(type, context, text);
        });
  }
  ~AudioLog() {
    qInstallMessageHandler(previous_);
    instance() = nullptr;
  }
  QStringList lines;

 private:
  static AudioLog*& instance() {
    static AudioLog* log = nullptr;
    return log;
  }
  QtMessageHandler previous_ = nullptr;
};

}  // namespace quor::testing
