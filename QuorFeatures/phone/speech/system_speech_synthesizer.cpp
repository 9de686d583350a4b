/*
 * Gives each utterance a number, synthesizes it as a stream and plays the chunks in a coroutine.
 * speaking_ holds the number in progress; run() clears it at a normal end and stopSpeaking() at a
 * stop. Whoever clears it sends the report, so an utterance reports finished or cancelled, not
 * both.
 */
#include "system_speech_synthesizer.h"

namespace quor {

const LanguageCode& SynthesizedSpeechPlayer::defaultVoice() {
  static const LanguageCode code("en");
  return code;
}

SynthesizedSpeechPlayer::SynthesizedSpeechPlayer(std::shared_ptr<SpeechSynthesizing> synthesizer,
                                                 Play play, StopPlayback stopPlayback)
    : synthesizer_(std::move(synthesizer)),
      play_(std::move(play)),
      stopPlayback_(std::move(stopPlayback)) {}

SystemSpeechSynthesizer::Utterance SynthesizedSpeechPlayer::speak(const QString& text,
                                                                  const LanguageCode& language) {
  // The old utterance is reported cancelled before the new number is given out.
  stopSpeaking();
  const Utterance id = ++last_;
  speaking_ = id;
  const LanguageCode voice = synthesizer_->canSpeak(language) ? language : defaultVoice();
  // The stream is shared with the task's lambda and moved out when run() starts, so the lambda may
  // run only once.
  auto stream =
      std::make_shared<SynthesizedSpeechStream>(synthesizer_->synthesize(text, voice, 1.0F));
  task_ = TaskHandle::start([this, id, stream](CancellationToken token) {
    return run(id, std::move(*stream), std::move(token));
  });
  return id;
}

QCoro::Task<void> SynthesizedSpeechPlayer::run(Utterance id, SynthesizedSpeechStream stream,
                                               CancellationToken token) {
  // The task is cancelled before this object goes away, so `this` is reached only while the
  // token is live.
  while (true) {
    auto next = stream.next(token);
    auto chunk = co_await std::move(next);
    // Tested straight after each wait, before any member is touched.
    if (token.isCancelled()) co_return;
    // The end of the stream and a failed synthesis both leave the loop here, and so does a refused
    // chunk below; all three are reported as finished.
    if (!chunk || !chunk->has_value()) break;
    auto playing = play_(std::move(**chunk));
    const bool goOn = co_await std::move(playing);
    if (token.isCancelled()) co_return;
    if (!goOn) break;
  }
  if (speaking_ == id) {
    speaking_.reset();
    if (reports_.finished) reports_.finished(id);
  }
}

void SynthesizedSpeechPlayer::stopSpeaking() {
  if (!speaking_) return;
  const Utterance id = *speaking_;
  // Cleared before the task is cancelled, so a repeated call does nothing and run() cannot report
  // this number as finished.
  speaking_.reset();
  task_.cancel();
  if (stopPlayback_) {
    // Copied so that the stop task does not depend on this object while it waits.
    auto stop = stopPlayback_;
    stopTask_ = TaskHandle::start([stop](CancellationToken) -> QCoro::Task<void> {
      auto stopping = stop();
      co_await std::move(stopping);
    });
  }
  // Sent without waiting for the playback to stop.
  if (reports_.cancelled) reports_.cancelled(id);
}

}  // namespace quor
