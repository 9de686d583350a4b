#pragma once

// A stream fed from real-time threads (audio callbacks). The producer side never locks,
// allocates or calls Qt: values go into a preallocated ring, and the reader is woken through
// an eventfd that a QSocketNotifier watches on the reader's thread. Any number of producers,
// one reader. When the ring is full the oldest value is dropped (on the producer's thread) so
// the newest `capacity` are kept.
//
// The producer may outlive the stream (its yields then report `terminated`), but the last
// producer should be dropped off the real-time thread: that frees the ring. Values dropped to
// make room are destroyed on the producer's thread.

#include "core/async/async_stream.h"
#include "core/async/cancellation.h"
#include "core/async/resume.h"

#include <qcoro/qcorotask.h>

#include <QSocketNotifier>

#include <algorithm>
#include <atomic>
#include <coroutine>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <type_traits>
#include <utility>

namespace quor {
namespace detail {

// Bounded queue after Dmitry Vyukov's design: every cell carries a sequence number that tells
// producers and consumers whose turn it is. No locks; nothing is allocated after construction.
template <typename T>
class BoundedQueue {
 public:
  // Capacities below 2 would let a producer mistake a full cell for a free one.
  explicit BoundedQueue(std::size_t capacity)
      : capacity_(std::max<std::size_t>(capacity, 2)), cells_(new Cell[capacity_]) {
    for (std::size_t i = 0; i < capacity_; ++i) {
      cells_[i].sequence.store(i, std::memory_order_relaxed);
    }
  }
  BoundedQueue(const BoundedQueue&) = delete;
  BoundedQueue& operator=(const BoundedQueue&) = delete;
  ~BoundedQueue() {
    while (tryPop()) {
    }
  }

  std::size_t capacity() const { return capacity_; }

  // Moves from `value` only when it succeeds.
  bool tryPush(T& value) noexcept {
    std::size_t position = enqueue_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
      cell = &cells_[position % capacity_];
      const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
      const auto diff = static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position);
      if (diff == 0) {
        if (enqueue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          break;
        }
      } else if (diff < 0) {
        return false;
      } else {
        position = enqueue_.load(std::memory_order_relaxed);
      }
    }
    new (cell->storage) T(std::move(value));
    cell->sequence.store(position + 1, std::memory_order_release);
    return true;
  }

  std::optional<T> tryPop() noexcept {
    std::size_t position = dequeue_.load(std::memory_order_relaxed);
    Cell* cell = nullptr;
    for (;;) {
      cell = &cells_[position % capacity_];
      const std::size_t sequence = cell->sequence.load(std::memory_order_acquire);
      const auto diff =
          static_cast<std::intptr_t>(sequence) - static_cast<std::intptr_t>(position + 1);
      if (diff == 0) {
        if (dequeue_.compare_exchange_weak(position, position + 1, std::memory_order_relaxed)) {
          break;
        }
      } else if (diff < 0) {
        return std::nullopt;
      } else {
        position = dequeue_.load(std::memory_order_relaxed);
      }
    }
    T* stored = std::launder(reinterpret_cast<T*>(cell->storage));
    std::optional<T> value(std::move(*stored));
    stored->~T();
    cell->sequence.store(position + capacity_, std::memory_order_release);
    return value;
  }

 private:
  struct Cell {
    std::atomic<std::size_t> sequence;
    alignas(T) unsigned char storage[sizeof(T)];
  };

  const std::size_t capacity_;
  std::unique_ptr<Cell[]> cells_;
  alignas(64) std::atomic<std::size_t> enqueue_{0};
  alignas(64) std::atomic<std::size_t> dequeue_{0};
};

// The eventfd that wakes the reader, and the flag that says whether it needs waking.
class RealtimeSignal {
 public:
  RealtimeSignal();
  RealtimeSignal(const RealtimeSignal&) = delete;
  RealtimeSignal& operator=(const RealtimeSignal&) = delete;
  ~RealtimeSignal();

  int fd() const { return fd_; }
  // Producer side, real-time safe: one atomic exchange, and a write() only when the reader sleeps.
  void notify() noexcept;
  // Reader side: announce the wait, then re-check the queue before sleeping.
  void prepareWait() noexcept;
  void endWait() noexcept;
  void drain() noexcept;

 private:
  int fd_ = -1;
  std::atomic<bool> readerWaiting_{false};
};

// Reader-side Qt parts: the notifier and the waiting coroutine, touched only on the reader's
// thread.
class RealtimeReader {
 public:
  explicit RealtimeReader(RealtimeSignal& signal) : signal_(signal) {}
  RealtimeReader(const RealtimeReader&) = delete;
  RealtimeReader& operator=(const RealtimeReader&) = delete;
  ~RealtimeReader();

  // Creates the notifier on first use (on the reader's thread) and parks `waker` until the
  // eventfd is readable.
  void park(std::shared_ptr<Waker> waker);
  void unpark() { parked_.reset(); }
  // Resumes a parked read (posted), so it sees the stream has ended.
  void wakeParked();

  std::function<void(StreamTermination)> onTermination;
  bool terminationRan = false;
  std::optional<StreamTermination> terminatedAs;

 private:
  RealtimeSignal& signal_;
  std::unique_ptr<QSocketNotifier> notifier_;
  std::shared_ptr<Waker> parked_;
};

}  // namespace detail

// Values move through preallocated slots, which must not throw half-way.
template <typename T>
concept RealtimeValue = std::is_nothrow_move_constructible_v<T>;

template <RealtimeValue T>
class RealtimeStream {
  struct Core {
    explicit Core(std::size_t capacity) : queue(capacity) {}
    detail::BoundedQueue<T> queue;
    detail::RealtimeSignal signal;
    std::atomic<bool> finished{false};
    std::atomic<bool> terminated{false};
  };

 public:
  // Copyable; every member is real-time safe. The last copy gone finishes the stream.
  class Producer {
   public:
    Producer() = default;

    YieldResult yield(T value) const noexcept {
      Core* core = link_ ? link_->core.get() : nullptr;
      if (core == nullptr || core->terminated.load(std::memory_order_acquire) ||
          core->finished.load(std::memory_order_acquire)) {
        return YieldResult::terminated;
      }
      if (core->queue.tryPush(value)) {
        core->signal.notify();
        return YieldResult::enqueued;
      }
      // Full: drop the oldest once, then retry a few times. The slot may still be on its way
      // (the reader mid-take, another producer first), which a real-time thread must not wait
      // for; then this value is dropped too.
      const bool madeRoom = core->queue.tryPop().has_value();
      for (int attempt = 0; attempt < 4; ++attempt) {
        if (core->queue.tryPush(value)) {
          core->signal.notify();
          return madeRoom ? YieldResult::dropped : YieldResult::enqueued;
        }
      }
      return YieldResult::dropped;
    }

    void finish() const noexcept {
      if (link_) {
        link_->finish();
      }
    }

    bool isTerminated() const noexcept {
      return !link_ || link_->core->terminated.load(std::memory_order_acquire) ||
             link_->core->finished.load(std::memory_order_acquire);
    }

   private:
    friend class RealtimeStream;
    struct Link {
      explicit Link(std::shared_ptr<Core> c) : core(std::move(c)) {}
      Link(const Link&) = delete;
      Link& operator=(const Link&) = delete;
      ~Link() { finish(); }
      void finish() noexcept {
        if (!core->finished.exchange(true, std::memory_order_acq_rel)) {
          core->signal.notify();
        }
      }
      std::shared_ptr<Core> core;
    };
    explicit Producer(std::shared_ptr<Core> core)
        : link_(std::make_shared<Link>(std::move(core))) {}
    std::shared_ptr<Link> link_;
  };

  // At least 2 slots are kept.
  static std::pair<RealtimeStream, Producer> make(std::size_t capacity) {
    auto core = std::make_shared<Core>(capacity);
    return {RealtimeStream(core), Producer(core)};
  }

  RealtimeStream() = default;
  RealtimeStream(RealtimeStream&&) noexcept = default;
  RealtimeStream& operator=(RealtimeStream&& other) noexcept {
    if (this != &other) {
      release();
      core_ = std::move(other.core_);
      reader_ = std::move(other.reader_);
    }
    return *this;
  }
  ~RealtimeStream() { release(); }

  // Runs once on the reader's thread: `finished` when next() reaches the end, `cancelled` when
  // the stream is destroyed or a next() is cancelled first.
  void setOnTermination(std::function<void(StreamTermination)> handler) {
    if (!reader_) {
      return;
    }
    if (reader_->terminatedAs) {
      if (!reader_->terminationRan && handler) {
        reader_->terminationRan = true;
        handler(*reader_->terminatedAs);
      }
      return;
    }
    reader_->onTermination = std::move(handler);
  }

  // The next value, or none once the stream has ended. Await it on a thread with an event loop,
  // always the same one. A cancelled token ends the stream for good.
  QCoro::Task<std::optional<T>> next(CancellationToken token = {}) {
    return read(core_, reader_, std::move(token));
  }

 private:
  using Reader = detail::RealtimeReader;

  explicit RealtimeStream(std::shared_ptr<Core> core)
      : core_(std::move(core)), reader_(std::make_shared<Reader>(core_->signal)) {}

  class WaitAwaiter {
   public:
    WaitAwaiter(Core& core, Reader& reader, const CancellationToken& token)
        : core_(core), reader_(reader), token_(token) {}
    bool await_ready() const noexcept { return false; }
    bool await_suspend(std::coroutine_handle<> handle) {
      core_.signal.prepareWait();
      // Re-check after announcing the wait: a value pushed before it sends no wake.
      ready_ = core_.queue.tryPop();
      if (ready_ || core_.finished.load(std::memory_order_acquire) || token_.isCancelled()) {
        core_.signal.endWait();
        return false;
      }
      auto waker = detail::Waker::forCurrentThread(handle);
      reader_.park(waker);
      onCancel_ = token_.onCancel([waker] { waker->wake(false); });
      return true;
    }
    std::optional<T> await_resume() {
      onCancel_.reset();
      reader_.unpark();
      core_.signal.endWait();
      return std::move(ready_);
    }

   private:
    Core& core_;
    Reader& reader_;
    const CancellationToken& token_;
    std::optional<T> ready_;
    CancellationRegistration onCancel_;
  };

  static void terminate(Core& core, Reader& reader, StreamTermination reason) {
    if (reader.terminatedAs) {
      return;
    }
    reader.terminatedAs = reason;
    core.terminated.store(true, std::memory_order_release);
    reader.wakeParked();
    if (!reader.terminationRan && reader.onTermination) {
      reader.terminationRan = true;
      auto handler = std::move(reader.onTermination);
      reader.onTermination = nullptr;
      handler(reason);
    }
  }

  // Holds the core and reader by value, so the stream may be destroyed while a read waits.
  static QCoro::Task<std::optional<T>> read(std::shared_ptr<Core> core,
                                            std::shared_ptr<Reader> reader,
                                            CancellationToken token) {
    if (!core) {
      co_return std::nullopt;
    }
    for (;;) {
      if (reader->terminatedAs) {
        co_return std::nullopt;
      }
      if (token.isCancelled()) {
        terminate(*core, *reader, StreamTermination::cancelled);
        co_return std::nullopt;
      }
      // Read `finished` before the queue: values pushed before finish() are still delivered.
      const bool finished = core->finished.load(std::memory_order_acquire);
      if (auto value = core->queue.tryPop()) {
        co_return value;
      }
      if (finished) {
        terminate(*core, *reader, StreamTermination::finished);
        co_return std::nullopt;
      }
      if (auto value = co_await WaitAwaiter(*core, *reader, token)) {
        co_return value;
      }
    }
  }

  void release() {
    if (core_ && reader_) {
      terminate(*core_, *reader_, StreamTermination::cancelled);
    }
    reader_.reset();  // its notifier watches the core's eventfd
    core_.reset();
  }

  std::shared_ptr<Core> core_;
  std::shared_ptr<Reader> reader_;
};

}  // namespace quor
