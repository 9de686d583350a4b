/*
 * Implements real time and hand-driven time behind one interface, where destroying the alarm that
 * schedule() returns withdraws the wake. The real clock arms one timerfd per alarm, and the
 * waiting thread's event loop reports its expiry through a QSocketNotifier. The manual clock keeps
 * wakers in a map sorted by deadline, from which advance() takes and wakes the due ones. Its
 * alarms reach that map through a weak pointer, so they may outlive the clock.
 */
#include "core/async/clock.h"

#include "core/async/resume.h"

#include <QSocketNotifier>

#include <algorithm>

#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

namespace quor {
namespace {

class TimerAlarm final : public Clock::Alarm {
 public:
  TimerAlarm(Instant deadline, std::shared_ptr<detail::Waker> waker) : waker_(std::move(waker)) {
    fd_ = ::timerfd_create(CLOCK_BOOTTIME, TFD_NONBLOCK | TFD_CLOEXEC);
    if (fd_ < 0) {
      // Without a timer the sleep would never end; waking early is the lesser harm.
      waker_->wake(true);
      return;
    }
    // At least 1 ns: an all-zero value would disarm the timer instead of firing it.
    const auto since = std::max<std::int64_t>(deadline.time_since_epoch().count(), 1);
    // The nanosecond part must stay below one second or the call is rejected: 2'500'000'000 ns
    // becomes 2 s and 500'000'000 ns.
    itimerspec timer{};
    timer.it_value.tv_sec = static_cast<time_t>(since / 1'000'000'000);
    timer.it_value.tv_nsec = static_cast<long>(since % 1'000'000'000);
    // The time is absolute on the clock that now() reads, so a deadline already past fires at
    // once.
    if (::timerfd_settime(fd_, TFD_TIMER_ABSTIME, &timer, nullptr) != 0) {
      waker_->wake(true);
      return;
    }
    notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      std::uint64_t expirations = 0;
      [[maybe_unused]] auto n = ::read(fd_, &expirations, sizeof expirations);
      // One alarm wakes once; switched off, the notifier cannot fire again even if the read got
      // nothing.
      notifier_->setEnabled(false);
      waker_->wake(true);
    });
  }

  ~TimerAlarm() override {
    // The notifier must go before the descriptor it watches is closed.
    notifier_.reset();
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }

 private:
  std::shared_ptr<detail::Waker> waker_;
  int fd_ = -1;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace

ContinuousClock& ContinuousClock::shared() {
  static ContinuousClock clock;
  return clock;
}

Instant ContinuousClock::now() const {
  timespec ts{};
  ::clock_gettime(CLOCK_BOOTTIME, &ts);
  return Instant(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

std::unique_ptr<Clock::Alarm> ContinuousClock::schedule(Instant deadline,
                                                        std::shared_ptr<detail::Waker> waker) {
  return std::make_unique<TimerAlarm>(deadline, std::move(waker));
}

class ManualClock::ManualAlarm final : public Clock::Alarm {
 public:
  ManualAlarm(std::weak_ptr<State> state, Key key) : state_(std::move(state)), key_(key) {}
  ~ManualAlarm() override {
    if (auto state = state_.lock()) {
      std::lock_guard lock(state->mutex);
      // Does nothing when advance() already took the entry or the deadline was due when scheduled.
      state->sleepers.erase(key_);
    }
  }

 private:
  std::weak_ptr<State> state_;
  Key key_;
};

ManualClock::ManualClock(Instant start) : state_(std::make_shared<State>()) { state_->now = start; }

Instant ManualClock::now() const {
  std::lock_guard lock(state_->mutex);
  return state_->now;
}

std::unique_ptr<Clock::Alarm> ManualClock::schedule(Instant deadline,
                                                    std::shared_ptr<detail::Waker> waker) {
  std::unique_lock lock(state_->mutex);
  const Key key(deadline, state_->nextId++);
  if (deadline <= state_->now) {
    lock.unlock();
    // Called from inside the awaiter's suspension: resuming here would re-enter it, so post.
    waker->wake(true);
  } else {
    state_->sleepers.emplace(key, std::move(waker));
  }
  return std::make_unique<ManualAlarm>(state_, key);
}

void ManualClock::advance(Duration duration) {
  std::unique_lock lock(state_->mutex);
  const Instant target = state_->now + duration;
  auto& sleepers = state_->sleepers;
  while (!sleepers.empty() && sleepers.begin()->first.first <= target) {
    // Taking the entry out keeps its waker alive while unlocked. The loop then looks at the front
    // afresh: advancing 10 from 0, a sleeper due at 3 that sleeps 4 more on this thread is woken
    // again at 7.
    auto node = sleepers.extract(sleepers.begin());
    state_->now = std::max(state_->now, node.key().first);
    lock.unlock();
    // The sleeper may sleep again, advance nothing, or withdraw others: no lock held here.
    node.mapped()->wakeInline(true);
    lock.lock();
  }
  // A resumed sleeper may itself have advanced the clock beyond the target, and time must not run
  // backwards.
  state_->now = std::max(state_->now, target);
}

std::size_t ManualClock::sleeperCount() const {
  std::lock_guard lock(state_->mutex);
  std::size_t count = 0;
  for (const auto& [key, waker] : state_->sleepers) {
    // A woken waker stays in the map until its alarm is destroyed, so the map's size could be too
    // high.
    if (!waker->isWoken()) {
      ++count;
    }
  }
  return count;
}

}  // namespace quor
