/*
 * Turns a time in seconds into a ring's scale and opacity. Both are linear blends over one
 * progress value, taken from the shared ripple spec, and nothing is kept between calls.
 */
#include "mic_button_rules.h"

#include <cmath>

namespace quor::design {

using namespace std::chrono_literals;

const RippleSpec& MicButton::ripple() {
  static const RippleSpec look{0.95, 1.65, 0.65, 0, 1800ms, {0ms, 600ms, 1200ms}};
  return look;
}

namespace {
double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

double MicButton::ringProgress(double t, Duration offset, const RippleSpec& look) {
  const double period = seconds(look.duration);
  if (period <= 0) return 0;
  // With the 1.8 s period, t = 2 and an offset of 600 ms give 2.6 mod 1.8 = 0.8, so progress is
  // about 0.44.
  return std::fmod(t + seconds(offset), period) / period;
}

double MicButton::ringScale(double t, Duration offset) {
  const auto& look = ripple();
  // Halfway through a cycle this is 0.95 + 0.7 * 0.5 = 1.3.
  return look.fromScale + (look.toScale - look.fromScale) * ringProgress(t, offset, look);
}

double MicButton::ringOpacity(double t, Duration offset) {
  const auto& look = ripple();
  return look.fromOpacity + (look.toOpacity - look.fromOpacity) * ringProgress(t, offset, look);
}

const char* toString(MicButton::Phase phase) {
  switch (phase) {
    case MicButton::Phase::off:
      return "off";
    case MicButton::Phase::starting:
      return "starting";
    case MicButton::Phase::on:
      return "on";
  }
  return "off";
}

}  // namespace quor::design
