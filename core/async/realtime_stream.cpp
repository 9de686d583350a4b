/*
 * Wakes a stream's reader from other threads through an eventfd, written only when the reader has
 * announced a wait. The descriptor's notifier runs on the reader's thread and posts the wake of
 * the one parked waker.
 */
#include "core/async/realtime_stream.h"

#include <QSocketNotifier>

#include <sys/eventfd.h>
#include <unistd.h>

namespace quor::detail {

RealtimeSignal::RealtimeSignal() : fd_(::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC)) {}

RealtimeSignal::~RealtimeSignal() {
  if (fd_ >= 0) {
    ::close(fd_);
  }
}

// Both sides swap the same flag, so either the producer sees the reader waiting or the reader's
// re-check sees the value: no wake is lost.
void RealtimeSignal::notify() noexcept {
  if (readerWaiting_.exchange(false, std::memory_order_acq_rel) && fd_ >= 0) {
    const std::uint64_t one = 1;
    [[maybe_unused]] auto n = ::write(fd_, &one, sizeof one);
  }
}

void RealtimeSignal::prepareWait() noexcept {
  readerWaiting_.exchange(true, std::memory_order_acq_rel);
}

void RealtimeSignal::endWait() noexcept { readerWaiting_.store(false, std::memory_order_relaxed); }

void RealtimeSignal::drain() noexcept {
  std::uint64_t count = 0;
  // One read resets the counter to zero, so several writes collapse into one wake; the descriptor
  // is non-blocking, so an empty counter does not stall the reader.
  [[maybe_unused]] auto n = ::read(fd_, &count, sizeof count);
}

RealtimeReader::~RealtimeReader() = default;

void RealtimeReader::park(std::shared_ptr<Waker> waker) {
  if (!notifier_ && signal_.fd() >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(signal_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, notifier_.get(), [this] {
      signal_.drain();
      // Moving the waker out leaves the slot empty, so an activation with no read parked only
      // drains the counter.
      if (auto parked = std::move(parked_)) {
        parked->wake(true);
      }
    });
  }
  parked_ = std::move(waker);
}

void RealtimeReader::wakeParked() {
  if (auto parked = std::move(parked_)) {
    parked->wake(false);
  }
}

}  // namespace quor::detail
