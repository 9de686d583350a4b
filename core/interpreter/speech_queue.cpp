/*
 * Does the arithmetic behind the speaking rate in SpeechQueue::next: lag adds up how far reading
 * is behind, target turns that into a wanted rate, and ramp takes one step towards it.
 */
#include "core/interpreter/speech_queue.h"

#include <algorithm>

namespace quor {

double SpeechPace::seconds(Duration duration) {
  return std::chrono::duration<double>(duration).count();
}

double SpeechPace::target(Duration lag) {
  // A lag of 1.8 s gives 1.2 + 0.3 * 1.0 = 1.5; from about 3.5 s on the maximum of 2.0 holds.
  const double rate = baseRate + lagGain * std::max(seconds(lag) - seconds(lagFloor), 0.0);
  return std::clamp(rate, baseRate, maximumRate);
}

double SpeechPace::ramp(double from, double toward) {
  // From 1.2 toward 1.5 the steps give 1.35, then 1.5; min and max prevent overshooting.
  if (from < toward) return std::min(from + upStep, toward);
  return std::max(from - downStep, toward);
}

Duration SpeechPace::estimatedDuration(std::int64_t characters, double rate) {
  // A rate near zero would make the estimate endless; below 0.1 it counts as 0.1.
  const double perSecond = (rate >= 0.1 ? rate : 0.1) * charactersPerSecond;
  const double secs = static_cast<double>(std::max<std::int64_t>(characters, 0)) / perSecond;
  // Saturates rather than overflow the nanosecond count.
  const double limit = seconds(Duration::max()) / 2;
  return std::chrono::duration_cast<Duration>(std::chrono::duration<double>(std::min(secs, limit)));
}

Duration SpeechPace::lag(Duration waiting, Duration ahead, std::int64_t charactersBehind,
                         double rate) {
  return waiting + ahead + estimatedDuration(charactersBehind, rate);
}

}  // namespace quor
