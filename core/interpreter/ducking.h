#pragma once

// Audio rules the capture graph runs on its own threads, kept as plain values so they can be
// tested without audio. Time is a duration on the caller's monotonic time line; neither reads a
// clock. Both are constant-time arithmetic without allocation: safe on a real-time thread.

#include "core/async/clock.h"
#include "core/interpreter/interpreter_routes.h"

#include <chrono>
#include <optional>

namespace quor {

// The gain of one route's original audio: full while the interpreter is silent, lowered or muted
// while it speaks, with short linear ramps between. A ramp always starts from the gain that was
// heard, so quick changes never jump.
struct DuckingEnvelope {
  // -18 dB.
  static constexpr float reducedGain = 0.12589253f;
  // Ramp down when speech starts.
  static constexpr Duration attack = std::chrono::milliseconds(150);
  // Ramp back up when it stops.
  static constexpr Duration release = std::chrono::milliseconds(400);

  InterpreterOriginalLevel level = InterpreterOriginalLevel::reduced;
  bool speaking = false;
  // The gain at changedAt, where the current ramp starts.
  float startGain = 1.0f;
  Duration changedAt{};

  DuckingEnvelope() = default;
  explicit DuckingEnvelope(InterpreterOriginalLevel level) : level(level) {}

  // In 0...1.
  float gain(Duration now) const;
  // Restarts the ramp from the present gain, also when `speaking` does not change.
  void setSpeaking(bool speaking, Duration now);
  void setLevel(InterpreterOriginalLevel level, Duration now);
  // Jumps to the target at once.
  void snap(bool speaking, Duration now);

  bool operator==(const DuckingEnvelope&) const = default;

 private:
  float target(bool speaking) const;
};

// Whether a microphone block passes while synthesized speech plays on a remote output, and for
// a short tail after it, so the interpreter does not hear itself.
struct EchoGate {
  static constexpr float thresholdDbfs = -45.0f;
  static constexpr Duration tail = std::chrono::milliseconds(300);

  // When speech playback was last seen.
  std::optional<Duration> lastActive{};

  bool micPasses(OutputKind outputKind, bool ttsPlaying, float playbackDbfs, Duration now);
  // The same decision for a caller that has already settled whether to gate: gating off is a
  // local output.
  bool micPasses(bool gating, bool ttsPlaying, Duration now, float playbackDbfs) {
    return micPasses(gating ? OutputKind::remote : OutputKind::local, ttsPlaying, playbackDbfs,
                     now);
  }

  bool operator==(const EchoGate&) const = default;
};

}  // namespace quor
