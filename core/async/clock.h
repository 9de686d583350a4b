#pragma once

// Time as the app measures it: instants on one monotonic time line. Code that waits or stamps
// takes a Clock, so tests drive time with a ManualClock instead of waiting.

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

namespace quor {

namespace detail {
class Waker;
}

// The monotonic time line that Instants lie on.
struct Timeline {
  using rep = std::int64_t;
  using period = std::nano;
  using duration = std::chrono::nanoseconds;
  using time_point = std::chrono::time_point<Timeline, duration>;
  static constexpr bool is_steady = true;
};

using Duration = std::chrono::nanoseconds;
using Instant = Timeline::time_point;

class Clock {
 public:
  // A pending wake; destroying it withdraws the wake.
  class Alarm {
   public:
    virtual ~Alarm() = default;
  };

  virtual ~Clock() = default;

  virtual Instant now() const = 0;

  // Wakes `waker` with true once `deadline` is reached. Called on the waiting thread, which must
  // run a Qt event loop. Use sleep()/sleepUntil() (core/async/sleep.h) rather than this.
  [[nodiscard]] virtual std::unique_ptr<Alarm> schedule(Instant deadline,
                                                        std::shared_ptr<detail::Waker> waker) = 0;
};

// CLOCK_BOOTTIME: keeps counting while the machine sleeps, so back-offs and stall checks see
// the real time that passed. Sleeps wait on a timerfd of the same clock.
class ContinuousClock final : public Clock {
 public:
  // One instance is enough for the whole app.
  static ContinuousClock& shared();

  Instant now() const override;
  std::unique_ptr<Alarm> schedule(Instant deadline, std::shared_ptr<detail::Waker> waker) override;
};

// Time that moves only when a test says so. Thread-safe. A sleep may outlive the clock: it then
// waits until its token is cancelled.
class ManualClock final : public Clock {
 public:
  explicit ManualClock(Instant start = Instant{});

  Instant now() const override;
  std::unique_ptr<Alarm> schedule(Instant deadline, std::shared_ptr<detail::Waker> waker) override;

  // Moves time forward by `duration`, stepping through the due deadlines in order (equal ones
  // in the order they were set): now() reads each deadline while its sleepers run. Sleepers on
  // the calling thread resume before this returns; those on other threads are posted to them.
  void advance(Duration duration);
  // Sleeps still waiting for their deadline (cancelled ones no longer count).
  std::size_t sleeperCount() const;

 private:
  class ManualAlarm;
  // (deadline, order of scheduling): equal deadlines wake in the order they were set.
  using Key = std::pair<Instant, std::uint64_t>;
  struct State {
    std::mutex mutex;
    Instant now;
    std::uint64_t nextId = 0;
    std::map<Key, std::shared_ptr<detail::Waker>> sleepers;
  };

  // Shared with the alarms, which may be withdrawn after the clock is gone.
  std::shared_ptr<State> state_;
};

}  // namespace quor
