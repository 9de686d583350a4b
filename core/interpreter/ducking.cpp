/*
 * Computes the gain of the original audio and whether a microphone block passes, both from times
 * the caller supplies. The envelope is not advanced block by block: gain interpolates from
 * startGain at changedAt, and the setters move that starting point. The gate remembers just when
 * playback was last active.
 */
#include "core/interpreter/ducking.h"

#include <algorithm>
#include <cmath>

namespace quor {

float DuckingEnvelope::target(bool isSpeaking) const {
  if (!isSpeaking) return 1.0f;
  return level == InterpreterOriginalLevel::muted ? 0.0f : reducedGain;
}

float DuckingEnvelope::gain(Duration now) const {
  const float goal = target(speaking);
  const Duration ramp = speaking ? attack : release;
  const Duration elapsed = std::max(now - changedAt, Duration::zero());
  const double f = static_cast<double>(elapsed.count()) / static_cast<double>(ramp.count());
  if (f >= 1.0) return goal;
  const float g = startGain + (goal - startGain) * static_cast<float>(f);
  return std::clamp(g, 0.0f, 1.0f);
}

void DuckingEnvelope::setSpeaking(bool isSpeaking, Duration now) {
  // Must be read before speaking changes, as the ramp depends on it: 75 ms into an attack from 1.0
  // the gain is about 0.56, where the release then begins.
  const float g = gain(now);
  speaking = isSpeaking;
  startGain = g;
  changedAt = now;
}

void DuckingEnvelope::setLevel(InterpreterOriginalLevel newLevel, Duration now) {
  const float g = gain(now);
  level = newLevel;
  // While silent the target is 1.0 at either level, so a running release continues undisturbed.
  if (speaking) {
    startGain = g;
    changedAt = now;
  }
}

void DuckingEnvelope::snap(bool isSpeaking, Duration now) {
  speaking = isSpeaking;
  startGain = target(isSpeaking);
  changedAt = now;
}

bool EchoGate::micPasses(OutputKind outputKind, bool ttsPlaying, float playbackDbfs, Duration now) {
  if (outputKind == OutputKind::local) return true;
  // A level that is not a number counts as playing: better a blocked block than an echo.
  if (ttsPlaying || !(playbackDbfs <= thresholdDbfs)) {
    lastActive = now;
    return false;
  }
  if (!lastActive) return true;
  return now - *lastActive > tail;
}

}  // namespace quor
