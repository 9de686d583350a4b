#pragma once

// Whether the input level says somebody is speaking, with hysteresis: 0.02 or more turns sound
// on, below 0.01 turns it off, in between (or not a number) keeps the last answer.

namespace quor {

struct VoiceActivity {
  static constexpr float onThreshold = 0.02F;
  static constexpr float offThreshold = 0.01F;

  bool hasSound = false;

  bool update(float level) {
    if (level >= onThreshold) {
      hasSound = true;
    } else if (level < offThreshold) {
      hasSound = false;
    }
    return hasSound;
  }
};

}  // namespace quor
