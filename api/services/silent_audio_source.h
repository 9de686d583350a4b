#pragma once

// A source of silence for previews: 100 ms of zero samples every 100 ms until stopped.

#include "core/async/clock.h"
#include "core/async/task.h"
#include "core/session/audio_source.h"

#include <optional>

namespace quor {

// Runs one emitter at a time; used from its owner's thread.
class SilentTicker {
 public:
  SilentTicker(float rms, std::optional<EchoPath> echoPath, Clock& clock);

  // A new stream; the previous emitter is cancelled and its stream finishes.
  AudioEventStream start();
  void stop();

 private:
  float rms_;
  std::optional<EchoPath> echoPath_;
  Clock& clock_;
  TaskHandle task_;
};

class SilentAudioSource final : public AudioSource {
 public:
  SilentAudioSource(AudioSourceKind kind, std::optional<EchoPath> echoPath, float level,
                    Clock& clock = ContinuousClock::shared());

  AudioSourceKind kind() const override { return kind_; }
  // Never fails.
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override;
  QCoro::Task<void> stop() override;

 private:
  AudioSourceKind kind_;
  SilentTicker ticker_;
};

}  // namespace quor
