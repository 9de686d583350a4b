/*
 * Hands a line to the synthesizer and waits for its report, with a timed watchdog beside it. The
 * report, the watchdog and stop() all end in finishCurrent(), and whichever comes first clears
 * current_ so that the others find nothing to do. Only a replacement in speak() bypasses it, which
 * is why that end is not reported.
 */
#include "speech_reader.h"

#include "core/log/log.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace quor {

// Twenty characters give 10 s + 20 x 150 ms = 13 s. size() counts UTF-16 units.
Duration SpeechReader::watchdogBound(const QString& text) {
  return watchdogBase + watchdogPerCharacter * text.size();
}

SpeechReader::SpeechReader(std::shared_ptr<SystemSpeechSynthesizer> synthesizer,
                           std::function<bool(const LanguageCode&)> hasVoice, PhoneSleep sleep,
                           QObject* parent)
    : QObject(parent),
      synthesizer_(std::move(synthesizer)),
      hasVoice_(std::move(hasVoice)),
      sleep_(std::move(sleep)) {
  // Reports may come from any thread: hop to the GUI thread, holding the reader weakly.
  QPointer<SpeechReader> self(this);
  auto hop = [self](SystemSpeechSynthesizer::Utterance utterance) {
    // Queued even when already on the GUI thread, so the cancelled report raised inside
    // stopSpeaking() arrives after the caller has updated current_. The application is the context
    // because the reader may be gone by then; `self` is tested on arrival.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, utterance] {
          if (self) self->utteranceEnded(utterance);
        },
        Qt::QueuedConnection);
  };
  synthesizer_->setReports({hop, hop});
}

// The synthesizer is shared and may live on, so the callbacks are taken back.
SpeechReader::~SpeechReader() { synthesizer_->setReports({}); }

void SpeechReader::speak(const QString& text, const LanguageCode& language) {
  if (isSpeaking_) {
    synthesizer_->stopSpeaking();
    current_.reset();
    isSpeaking_ = false;
    watchdog_.cancel();
  }
  const auto utterance = synthesizer_->speak(text, language);
  current_ = utterance;
  isSpeaking_ = true;
  // Without a sleep function no watchdog runs, and the line ends only by a report or stop().
  if (sleep_) {
    const Duration bound = watchdogBound(text);
    watchdog_ =
        TaskHandle::start([self = QPointer(this), utterance, bound](CancellationToken token) {
          return self->watch(utterance, bound, std::move(token));
        });
  }
}

QCoro::Task<void> SpeechReader::watch(SystemSpeechSynthesizer::Utterance utterance, Duration bound,
                                      CancellationToken token) {
  // Needed because the reader can be deleted during the wait, when `this` would dangle.
  QPointer<SpeechReader> self(this);
  auto waiting = sleep_(bound, token);
  const bool elapsed = co_await std::move(waiting);
  // A cancelled sleep, or a line that has ended or been replaced meanwhile, leaves nothing to do.
  if (!elapsed || !self || !self->isSpeaking_ || self->current_ != utterance) co_return;
  log::info(Log::audio(), "read_aloud_watchdog utterance=%1", pub(QString::number(utterance)));
  self->synthesizer_->stopSpeaking();
  self->finishCurrent();
}

void SpeechReader::stop() {
  if (!isSpeaking_) return;
  synthesizer_->stopSpeaking();
  finishCurrent();
}

void SpeechReader::utteranceEnded(SystemSpeechSynthesizer::Utterance utterance) {
  // Drops late reports: if 4 was replaced by 5, the cancelled report for 4 does not end 5.
  if (!isSpeaking_ || current_ != utterance) return;
  finishCurrent();
}

void SpeechReader::finishCurrent() {
  current_.reset();
  isSpeaking_ = false;
  watchdog_.cancel();
  // Last, once the state is clear, so onFinish may call speak() for the next line.
  if (onFinish) onFinish();
}

}  // namespace quor
