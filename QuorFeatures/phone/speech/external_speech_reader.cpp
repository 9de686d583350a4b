/*
 * Runs each line as a coroutine that waits for an earlier stop of the player, then synthesizes and
 * plays chunk by chunk. generation_ ties a reading to the speak() that began it: speak() and
 * stop() both raise it, and a reading whose number no longer matches ends silently. Stops form a
 * chain through stopping_, which new readings and stopped() wait on.
 */
#include "external_speech_reader.h"

#include <QPointer>

namespace quor {

ExternalSpeechReader::ExternalSpeechReader(std::shared_ptr<SpeechSynthesizing> synthesizer,
                                           Playback playback, QObject* parent)
    : QObject(parent), synthesizer_(std::move(synthesizer)), playback_(std::move(playback)) {}

void ExternalSpeechReader::speak(const QString& text, const LanguageCode& language) {
  task_.cancel();
  const int generation = ++generation_;
  isSpeaking_ = true;
  // The reading gets its own copies and a weak pointer, because it can outlive the reader.
  // `stopping` is the latest stop as of this call.
  task_ = TaskHandle::start([self = QPointer(this), synthesizer = synthesizer_, text, language,
                             generation, stopping = stopping_](CancellationToken token) {
    return read(self, synthesizer, text, language, generation, stopping, std::move(token));
  });
}

QCoro::Task<void> ExternalSpeechReader::read(QPointer<ExternalSpeechReader> self,
                                             std::shared_ptr<SpeechSynthesizing> synthesizer,
                                             QString text, LanguageCode language, int generation,
                                             std::shared_ptr<TaskHandle> stopping,
                                             CancellationToken token) {
  if (stopping) {
    auto stopped = stopping->completion();
    co_await std::move(stopped);
  }
  auto stream = synthesizer->synthesize(text, language, 1.0F);
  while (true) {
    auto next = stream.next();
    auto chunk = co_await std::move(next);
    if (!chunk || !chunk->has_value()) break;
    // The reader may have been deleted, stopped or given a new line during the wait, so this is
    // checked before any member is used.
    if (!self || self->generation_ != generation || token.isCancelled()) break;
    // Asked for again with each chunk, and held by a shared pointer while the chunk plays.
    auto player = self->playback_ ? self->playback_() : nullptr;
    if (!player) break;
    auto playing = player->play(std::move(**chunk));
    const bool goOn = co_await std::move(playing);
    if (!goOn) break;
  }
  // If speak() gave this reading 1 and stop() raised the counter to 2, nothing is reported here.
  // The flag is cleared before onFinish, which may therefore start the next line.
  if (self && self->generation_ == generation && self->isSpeaking_) {
    self->isSpeaking_ = false;
    if (self->onFinish) self->onFinish();
  }
}

void ExternalSpeechReader::stop() {
  if (!isSpeaking_) return;
  ++generation_;
  task_.cancel();
  isSpeaking_ = false;
  if (auto player = playback_ ? playback_() : nullptr) {
    // The new stop waits for the previous one, so waiting on the latest covers them all.
    auto previous = stopping_;
    stopping_ = std::make_shared<TaskHandle>(
        TaskHandle::start([player, previous](CancellationToken) -> QCoro::Task<void> {
          if (previous) {
            auto before = previous->completion();
            co_await std::move(before);
          }
          auto stopping = player->stop();
          co_await std::move(stopping);
        }));
  }
  // Called at once, without waiting for the player; stopped() is what tells when it has gone
  // quiet.
  if (onFinish) onFinish();
}

QCoro::Task<void> ExternalSpeechReader::setEchoCancellation(bool on) {
  auto player = playback_ ? playback_() : nullptr;
  if (!player) co_return;
  auto setting = player->setEchoCancellation(on);
  co_await std::move(setting);
}

QCoro::Task<void> ExternalSpeechReader::stopped() const {
  // The local copy keeps this handle alive if another stop() replaces stopping_ during the wait.
  auto stopping = stopping_;
  if (!stopping) co_return;
  auto done = stopping->completion();
  co_await std::move(done);
}

}  // namespace quor
