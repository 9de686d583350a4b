/*
 * Raises a flag when a context becomes applied and lowers it from a timed coroutine. Each change
 * first cancels the pending coroutine, so an older timer cannot cut a newer pulse short.
 */
#include "context_badge_pulse.h"

#include "core/async/sleep.h"

#include <QPointer>

namespace quor {

ContextBadgePulse::ContextBadgePulse(Clock& clock, QObject* parent)
    : QObject(parent), clock_(clock) {}

void ContextBadgePulse::setPulsing(bool pulsing) {
  if (isPulsing_ == pulsing) return;
  isPulsing_ = pulsing;
  emit isPulsingChanged();
}

void ContextBadgePulse::appliedChanged(bool wasApplied, bool isApplied, bool reduceMotion) {
  pulseTask_.cancel();
  if (!isApplied || wasApplied || reduceMotion) {
    setPulsing(false);
    return;
  }
  setPulsing(true);
  pulseTask_ = TaskHandle::start(
      [self = QPointer(this)](CancellationToken token) { return settle(self, token); });
}

QCoro::Task<void> ContextBadgePulse::settle(QPointer<ContextBadgePulse> self,
                                            CancellationToken token) {
  if (!self) co_return;
  // Binds to the clock itself, not to the pulse, so the wait does not depend on the pulse object
  // staying alive.
  Clock& clock = self->clock_;
  auto rise = sleep(clock, kRise, token);
  const bool elapsed = co_await std::move(rise);
  // The pulse may be cancelled or destroyed during the wait, so self is used only after these
  // checks.
  if (!elapsed || token.isCancelled() || !self) co_return;
  self->setPulsing(false);
}

void ContextBadgePulse::stopPulse() {
  pulseTask_ = TaskHandle();
  setPulsing(false);
}

}  // namespace quor
