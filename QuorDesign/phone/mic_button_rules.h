#pragma once

// The microphone button's phases and the timing of its ripple: rings placed by wall-clock time
// alone, so they keep their phase when the view is rebuilt and two buttons pulse in step.

#include "core/async/clock.h"

#include <QList>

#include <chrono>

namespace quor::design {

struct RippleSpec {
  double fromScale = 1;
  double toScale = 1;
  double fromOpacity = 1;
  double toOpacity = 1;
  Duration duration{};
  QList<Duration> offsets{};

  bool operator==(const RippleSpec&) const = default;
};

struct MicButton {
  enum class Phase { off, starting, on };

  static constexpr double diameter = 62;
  static const RippleSpec& ripple();

  // Progress 0 up to (not including) 1 of a ring `offset` ahead in its cycle at `seconds`.
  static double ringProgress(double seconds, Duration offset, const RippleSpec& look = ripple());
  static double ringScale(double seconds, Duration offset);
  static double ringOpacity(double seconds, Duration offset);
};

// "off", "starting", "on".
const char* toString(MicButton::Phase phase);

}  // namespace quor::design
