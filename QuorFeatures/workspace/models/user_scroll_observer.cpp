/*
 * Reports scrolling as a start, moves and an end, each move pairing the position kept in last_
 * with a fresh measurement. Live-scroll calls and wheel follow-ups share that baseline, so
 * movement reported by one is not reported again by another. Nothing starts until attach has
 * supplied a measure.
 */
#include "user_scroll_observer.h"

#include "core/async/sleep.h"
#include "core/log/log.h"

#include <algorithm>

namespace quor {

UserScrollObserver::UserScrollObserver(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

void UserScrollObserver::attach(Measure measure) {
  if (!measure) {
    if (!didWarn_) {
      didWarn_ = true;
      log::error(Log::app(), "scroll_observer_missing");
    }
    return;
  }
  measure_ = std::move(measure);
}

void UserScrollObserver::detach() {
  measure_ = nullptr;
  if (onStopped) onStopped();
}

ScrollMetrics UserScrollObserver::measure() const {
  return measure_ ? measure_() : ScrollMetrics{};
}

void UserScrollObserver::liveScrollWillStart() {
  if (!measure_) return;
  last_ = measure();
  if (onBegan) onBegan();
}

void UserScrollObserver::liveScrollDidMove() {
  if (!measure_) return;
  const ScrollMetrics current = measure();
  if (onScrolled) onScrolled(last_, current);
  last_ = current;
}

// Reports one last move first, so distance covered since the previous move arrives before the end.
void UserScrollObserver::liveScrollDidEnd() {
  if (!measure_) return;
  liveScrollDidMove();
  if (onEnded) onEnded();
}

void UserScrollObserver::wheelScrolled() {
  if (!measure_) return;
  last_ = measure();
  if (onBegan) onBegan();
  std::erase_if(followUps_, [](const TaskHandle& task) { return task.isFinished(); });
  // Each event gets its own follow-up; running ones are neither cancelled nor joined.
  followUps_.push_back(TaskHandle::start(
      [self = QPointer(this)](CancellationToken) { return settleAfterWheel(self); }));
}

QCoro::Task<void> UserScrollObserver::settleAfterWheel(QPointer<UserScrollObserver> self) {
  if (!self) co_return;
  int unchanged = 0;
  for (int polls = 0;; ++polls) {
    Clock& clock = self->clock_;
    auto pause = sleep(clock, kPollInterval);
    co_await std::move(pause);
    // The observer may be destroyed during the pause, so the guard is tested again before any
    // member is touched.
    if (!self) co_return;
    const ScrollMetrics current = self->measure();
    if (current.offset == self->last_.offset) {
      // An offset that never changes ends at the third poll, about 48 ms after the event; a change
      // restarts the count. The 60th poll ends the loop either way, so onEnded still follows.
      if (++unchanged >= kRestingPolls || polls == kMaxPolls - 1) break;
    } else {
      if (self->onScrolled) self->onScrolled(self->last_, current);
      self->last_ = current;
      if (polls == kMaxPolls - 1) break;
      unchanged = 0;
    }
  }
  if (self->onEnded) self->onEnded();
}

}  // namespace quor
