#pragma once

// An audio source of what every other process plays: the platform's system tap, converted to
// 16 kHz mono chunks of 100 ms. It rebuilds its tap when the default output changes and reports
// a denied permission when the tap hears only silence while another process plays.

#include "QuorAudio/platform/audio_platform.h"
#include "core/async/clock.h"
#include "core/async/serial_executor.h"
#include "core/session/audio_source.h"

#include <qcoro/qcorotask.h>

#include <cstdint>
#include <memory>

namespace quor {

enum class SystemAudioPermission { allowed, denied };

class SystemAudioTapSource final : public AudioSource {
 public:
  // The output listener, the rebuilds and the once-a-second timer run here.
  static constexpr char controlQueueName[] = "io.quortech.translate.tap.control";
  // Chunks come here from the audio thread; the level counters, the events and the check live
  // here.
  static constexpr char tapQueueName[] = "io.quortech.translate.tap";
  static constexpr std::int64_t samplesPerChunk = 1600;
  static constexpr int eventBuffer = 50;
  // Silence this long while another process plays means the capture is refused in effect.
  static constexpr std::int64_t deniedAfterMilliseconds = 10'000;
  static constexpr std::int64_t conversionFailureMilliseconds = 1'000;

  // The clock drives the check and must outlive the source.
  explicit SystemAudioTapSource(std::shared_ptr<AudioPlatform> platform,
                                Clock& clock = ContinuousClock::shared());
  ~SystemAudioTapSource() override;
  SystemAudioTapSource(const SystemAudioTapSource&) = delete;
  SystemAudioTapSource& operator=(const SystemAudioTapSource&) = delete;

  AudioSourceKind kind() const override { return AudioSourceKind::systemAudio; }
  QCoro::Task<std::expected<AudioEventStream, AudioError>> start() override;
  QCoro::Task<void> stop() override;

  // Nothing here asks the user before other processes' sound is captured, so there is no prompt
  // to raise: capture is allowed.
  static QCoro::Task<SystemAudioPermission> triggerPermissionPrompt();

  // Returns once the work queued on both queues so far has run (tests).
  void drainQueues();

  struct State;

 private:
  // Outlives every job it runs: the state's work holds the state only weakly.
  std::unique_ptr<SerialExecutor> control_;
  std::unique_ptr<SerialExecutor> tap_;
  std::shared_ptr<State> state_;
};

}  // namespace quor
