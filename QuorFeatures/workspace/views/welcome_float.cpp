/*
 * Turns elapsed time into a lift by counting how many of ten fixed instants in the cycle have
 * passed, and sleeps on a single-shot timer until the next one. WelcomeFloatCurve is pure
 * arithmetic over that table; WelcomeFloat adds the clock, the pause and the delay, and step()
 * ties them together by reading the time once, publishing the lift and arming the timer again.
 */
#include "welcome_float.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quor {

namespace {

// The instants of a cycle at which the lift changes: where 5 × InOutQuad crosses k + 0.5 on the
// way up, and the same instants mirrored on the way down.
constexpr int kChanges = 2 * WelcomeFloatCurve::maxLift;

// Inverts the easing for each half point. For k = 0 the eased value is 0.1, x = sqrt(0.05) ≈
// 0.2236, and 1565.2 ms rounds up to 1566; its mirror is 14000 - 1566 = 12434. The slots fill from
// both ends, which leaves the array sorted as the binary searches need.
std::array<std::int64_t, kChanges> changeInstants() {
  std::array<std::int64_t, kChanges> at{};
  for (int k = 0; k < WelcomeFloatCurve::maxLift; ++k) {
    const double eased = (k + 0.5) / WelcomeFloatCurve::maxLift;
    const double x = eased < 0.5 ? std::sqrt(eased / 2) : 1 - std::sqrt((1 - eased) / 2);
    const auto up = static_cast<std::int64_t>(
        std::ceil(x * static_cast<double>(WelcomeFloatCurve::halfCycleMs)));
    at[static_cast<std::size_t>(k)] = up;
    at[static_cast<std::size_t>(kChanges - 1 - k)] = WelcomeFloatCurve::cycleMs - up;
  }
  return at;
}

const std::array<std::int64_t, kChanges>& instants() {
  static const auto at = changeInstants();
  return at;
}

}  // namespace

int WelcomeFloatCurve::liftAt(std::int64_t ms) {
  if (ms <= 0) return 0;
  const std::int64_t inCycle = ms % cycleMs;
  const auto& at = instants();
  const auto passed = std::upper_bound(at.begin(), at.end(), inCycle) - at.begin();
  // At 6000 ms five instants have passed and the lift is 5; at 9000 ms six have, so it is 10 - 6 =
  // 4.
  return passed <= maxLift ? static_cast<int>(passed) : static_cast<int>(kChanges - passed);
}

std::int64_t WelcomeFloatCurve::nextChangeAfter(std::int64_t ms) {
  if (ms < 0) return instants().front();
  const std::int64_t cycleStart = ms - ms % cycleMs;
  const std::int64_t inCycle = ms % cycleMs;
  const auto& at = instants();
  const auto* next = std::upper_bound(at.begin(), at.end(), inCycle);
  // Past the last instant the answer lies in the next cycle: 13000 gives 14000 + 1566 = 15566.
  return next == at.end() ? cycleStart + cycleMs + at.front() : cycleStart + *next;
}

WelcomeFloat::WelcomeFloat(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &WelcomeFloat::step);
}

void WelcomeFloat::setRunning(bool on) {
  if (running_ == on) return;
  running_ = on;
  if (on) {
    clock_.start();
    step();
  } else {
    elapsedBefore_ += clock_.elapsed();
    timer_.stop();
  }
  emit runningChanged();
}

void WelcomeFloat::setDelay(int ms) {
  ms = std::max(0, ms);
  if (delay_ == ms) return;
  delay_ = ms;
  emit delayChanged();
  if (running_) step();
}

std::int64_t WelcomeFloat::elapsed() const {
  // Negative until the delay has run out, which liftAt reads as 0.
  return elapsedBefore_ + (running_ ? clock_.elapsed() : 0) - delay_;
}

void WelcomeFloat::step() {
  const std::int64_t now = elapsed();
  const int lift = WelcomeFloatCurve::liftAt(now);
  if (lift != lift_) {
    lift_ = lift;
    emit liftChanged();
  }
  // The next change is strictly later than now, so the interval is positive. With a delay of 2000
  // the first wait is 1566 + 2000 = 3566 ms.
  timer_.start(static_cast<int>(WelcomeFloatCurve::nextChangeAfter(now) - now));
}

}  // namespace quor
