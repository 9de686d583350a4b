#pragma once

// Turns the user's scrolling of one scroll area into begin / moved / end reports. The view layer
// feeds it the area's live-scroll phases and the wheel events aimed at it; a wheel event is
// followed by polling the position every 16 ms on the given clock until it rests (three polls
// without a change, at most 60 polls). Programmatic scrolling feeds nothing, so it reaches no
// callback. Follow-ups may overlap each other and a live scroll: a consumer can see several
// began reports before the matching ended ones.

#include "QuorFeatures/workspace/models/scroll_metrics.h"
#include "core/async/clock.h"
#include "core/async/task.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <vector>

namespace quor {

class UserScrollObserver : public QObject {
  Q_OBJECT

 public:
  static constexpr std::chrono::milliseconds kPollInterval{16};
  static constexpr int kMaxPolls = 60;
  static constexpr int kRestingPolls = 3;

  using Measure = std::function<ScrollMetrics()>;

  UserScrollObserver(Clock& clock, QObject* parent = nullptr);

  std::function<void()> onBegan;
  std::function<void(const ScrollMetrics& previous, const ScrollMetrics& current)> onScrolled;
  std::function<void()> onEnded;
  std::function<void()> onStopped;

  // Observes the area that `measure` reads; without one, the warning is logged (once).
  void attach(Measure measure);
  void detach();
  bool isAttached() const { return static_cast<bool>(measure_); }

  void liveScrollWillStart();
  void liveScrollDidMove();
  void liveScrollDidEnd();
  // A wheel event over the observed area (the caller drops those outside it).
  void wheelScrolled();

 private:
  ScrollMetrics measure() const;
  static QCoro::Task<void> settleAfterWheel(QPointer<UserScrollObserver> self);

  Clock& clock_;
  Measure measure_;
  ScrollMetrics last_{};
  bool didWarn_ = false;
  std::vector<TaskHandle> followUps_;
};

}  // namespace quor
