/*
 * Emits silence on a timer. Starting opens an unbounded event stream and launches a task that
 * yields the echo path first, if one is set, then the same zeroed chunk once per tick. Cancelling
 * that task, by a stop or a further start, ends the loop and finishes the stream.
 */
#include "api/services/silent_audio_source.h"

#include "core/async/sleep.h"

namespace quor {

namespace {
constexpr auto kTick = std::chrono::milliseconds(100);
constexpr int kSilentSamples = 1600;  // 100 ms at 16 kHz
}  // namespace

SilentTicker::SilentTicker(float rms, std::optional<EchoPath> echoPath, Clock& clock)
    : rms_(rms), echoPath_(echoPath), clock_(clock) {}

AudioEventStream SilentTicker::start() {
  auto [stream, continuation] = AudioEventStream::make(StreamBuffering::unbounded());
  // Two bytes per sample, so 1600 samples fill 3200 zero bytes; the level is the configured rms_,
  // not computed from them.
  const AudioChunk chunk{QByteArray(kSilentSamples * 2, '\0'), rms_, 100};
  task_.cancel();
  // The task works on copies, but holds the clock by pointer, so the clock must outlive it.
  task_ = TaskHandle::start([continuation, chunk, echoPath = echoPath_,
                             clock = &clock_](CancellationToken token) -> QCoro::Task<void> {
    if (echoPath) continuation.yield(AudioEvent{AudioEvent::EchoPath{*echoPath}});
    while (!token.isCancelled()) {
      continuation.yield(AudioEvent{AudioEvent::Chunk{chunk}});
      if (!co_await sleep(*clock, kTick, token)) break;
    }
    continuation.finish();
  });
  return std::move(stream);
}

void SilentTicker::stop() { task_.cancel(); }

SilentAudioSource::SilentAudioSource(AudioSourceKind kind, std::optional<EchoPath> echoPath,
                                     float level, Clock& clock)
    : kind_(kind), ticker_(level, echoPath, clock) {}

QCoro::Task<std::expected<AudioEventStream, AudioError>> SilentAudioSource::start() {
  co_return ticker_.start();
}

QCoro::Task<void> SilentAudioSource::stop() {
  ticker_.stop();
  co_return;
}

}  // namespace quor
