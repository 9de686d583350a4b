#include "mic_button_rules.h"

#include <cmath>

namespace quor::design {

using namespace std::chrono_literals;

const RippleSpec& MicButton::ripple() {
  static const RippleSpec spec{0.95, 1.65, 0.65, 0, 1800ms, {0ms, 600ms, 1200ms}};
  return spec;
}

namespace {
double seconds(Duration d) { return std::chrono::duration<double>(d).count(); }
}  // namespace

double MicButton::ringProgress(double t, Duration offset, const RippleSpec& spec) {
  const double period = seconds(spec.duration);
  if (period <= 0) return 0;
  return std::fmod(t + seconds(offset), period) / period;
}

double MicButton::ringScale(double t, Duration offset) {
  const auto& spec = ripple();
  return spec.fromScale + (spec.toScale - spec.fromScale) * ringProgress(t, offset, spec);
}

double MicButton::ringOpacity(double t, Duration offset) {
  const auto& spec = ripple();
  return spec.fromOpacity + (spec.toOpacity - spec.fromOpacity) * ringProgress(t, offset, spec);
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
