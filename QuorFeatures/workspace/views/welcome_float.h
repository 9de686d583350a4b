#pragma once

// One welcome bubble's float: it rises 5 points over 7 s and sinks back over the next 7, easing
// in and out, for ever. The lift moves in whole points at the instants the eased curve crosses
// the next half point, so the window is redrawn ten times a cycle instead of every frame.

#include <QtQml/qqmlregistration.h>
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <cstdint>

namespace quor {

struct WelcomeFloatCurve {
  static constexpr int maxLift = 5;
  static constexpr std::int64_t halfCycleMs = 7000;
  static constexpr std::int64_t cycleMs = 2 * halfCycleMs;

  // The lift in whole points `ms` into the float (before any delay is taken off).
  static int liftAt(std::int64_t ms);
  // The first instant after `ms` at which the lift changes.
  static std::int64_t nextChangeAfter(std::int64_t ms);
};

class WelcomeFloat : public QObject {
  Q_OBJECT
  QML_ELEMENT
  // Pausing keeps the bubble where it is; running again carries on from there.
  Q_PROPERTY(bool running READ running WRITE setRunning NOTIFY runningChanged)
  // How long the float waits before its first rise, in milliseconds (set before it runs).
  Q_PROPERTY(int delay READ delay WRITE setDelay NOTIFY delayChanged)
  Q_PROPERTY(int lift READ lift NOTIFY liftChanged)

 public:
  explicit WelcomeFloat(QObject* parent = nullptr);

  bool running() const { return running_; }
  void setRunning(bool on);
  int delay() const { return delay_; }
  void setDelay(int ms);
  int lift() const { return lift_; }

 signals:
  void runningChanged();
  void delayChanged();
  void liftChanged();

 private:
  std::int64_t elapsed() const;
  void step();

  QTimer timer_;
  QElapsedTimer clock_;
  std::int64_t elapsedBefore_ = 0;
  int delay_ = 0;
  int lift_ = 0;
  bool running_ = false;
};

}  // namespace quor
