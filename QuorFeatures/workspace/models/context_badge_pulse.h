#pragma once

// The context badge's one pulse when a recognition context becomes applied: up for 0.16 s, then
// back. Never under reduced motion; any later change, reduced motion turning on or the badge
// going away stops it at once. At most one pulse is pending.

#include "core/async/clock.h"
#include "core/async/task.h"

#include <QtQml/qqmlregistration.h>
#include <QObject>

#include <chrono>

namespace quor {

class ContextBadgePulse : public QObject {
  Q_OBJECT
  QML_ELEMENT
  QML_UNCREATABLE("Made by the workspace model")
  Q_PROPERTY(bool isPulsing READ isPulsing NOTIFY isPulsingChanged)

 public:
  static constexpr std::chrono::milliseconds kRise{160};

  explicit ContextBadgePulse(Clock& clock, QObject* parent = nullptr);

  bool isPulsing() const { return isPulsing_; }

  // Not called for the value the badge is first shown with.
  Q_INVOKABLE void appliedChanged(bool wasApplied, bool isApplied, bool reduceMotion);
  Q_INVOKABLE void stopPulse();

 signals:
  void isPulsingChanged();

 private:
  void setPulsing(bool pulsing);
  static QCoro::Task<void> settle(QPointer<ContextBadgePulse> self, CancellationToken token);

  Clock& clock_;
  bool isPulsing_ = false;
  TaskHandle pulseTask_{};
};

}  // namespace quor
