#pragma once

// A stream of values with one reader and producers on any thread. The reader awaits next() on
// its own thread (the resumption is posted to that thread's event loop); producers hold a
// Continuation. The stream ends when a producer calls finish() (buffered values are still
// read), when the last Continuation goes away, or when the reader goes away (the AsyncStream is
// destroyed or a next() is cancelled), which drops the buffer. The termination handler runs once
// on the thread that ended the stream.
//
//   auto [stream, continuation] = AsyncStream<int>::make(StreamBuffering::newest(8));
//   continuation.yield(1);                           // any thread
//   while (auto value = co_await stream.next(token)) { ... }

#include "core/async/cancellation.h"
#include "core/async/resume.h"

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace quor {

// What a yield did with the value.
enum class YieldResult {
  enqueued,    // buffered or handed to the waiting reader
  dropped,     // buffered, and the oldest value dropped to keep the limit (or dropped itself
               // when the limit is 0)
  terminated,  // the stream had ended; the value was discarded
};

enum class StreamTermination { finished, cancelled };

struct StreamBuffering {
  static constexpr StreamBuffering unbounded() { return {}; }
  // Keeps the newest `count` values that the reader has not read yet.
  static constexpr StreamBuffering newest(std::size_t count) { return {count}; }

  std::optional<std::size_t> limit;
  bool operator==(const StreamBuffering&) const = default;
};

namespace detail {

template <typename T>
class StreamStorage {
 public:
  using Handler = std::function<void(StreamTermination)>;

  explicit StreamStorage(StreamBuffering buffering) : buffering_(buffering) {}

  YieldResult yield(T&& value) {
    std::shared_ptr<Waker> reader;
    auto result = YieldResult::enqueued;
    std::optional<T> dropped;  // destroyed after the lock is released
    {
      std::lock_guard lock(mutex_);
      if (state_ != State::active) {
        return YieldResult::terminated;
      }
      if (waiter_) {
        reader = std::move(waiter_);
        buffer_.push_back(std::move(value));
      } else if (buffering_.limit && *buffering_.limit == 0) {
        return YieldResult::dropped;
      } else {
        if (buffering_.limit && buffer_.size() >= *buffering_.limit) {
          dropped.emplace(std::move(buffer_.front()));
          buffer_.pop_front();
          result = YieldResult::dropped;
        }
        buffer_.push_back(std::move(value));
      }
    }
    if (reader) {
      reader->wake(true);
    }
    return result;
  }

  void finish() { end(State::finished, StreamTermination::finished); }
  void cancel() { end(State::terminated, StreamTermination::cancelled); }

  void setOnTermination(Handler handler) {
    std::optional<StreamTermination> ended;
    {
      std::lock_guard lock(mutex_);
      if (!handlerRan_) {
        if (!terminatedAs_) {
          handler_ = std::move(handler);
          return;
        }
        handlerRan_ = true;
        ended = terminatedAs_;
      }
    }
    if (ended && handler) {
      handler(*ended);
    }
  }

  bool isTerminated() const {
    std::lock_guard lock(mutex_);
    return state_ != State::active;
  }

  // Reader side: true when next() can complete without waiting; else registers `waiter`.
  bool readyOrWait(const std::shared_ptr<Waker>& waiter) {
    std::lock_guard lock(mutex_);
    if (!buffer_.empty() || state_ != State::active) {
      return true;
    }
    waiter_ = waiter;
    return false;
  }

  std::optional<T> take() {
    std::lock_guard lock(mutex_);
    if (buffer_.empty()) {
      return std::nullopt;
    }
    std::optional<T> value(std::move(buffer_.front()));
    buffer_.pop_front();
    return value;
  }

 private:
  enum class State { active, finished, terminated };

  void end(State state, StreamTermination reason) {
    std::shared_ptr<Waker> reader;
    std::deque<T> discarded;
    Handler handler;
    {
      std::lock_guard lock(mutex_);
      if (state_ == State::terminated || state_ == state) {
        return;
      }
      state_ = state;
      reader = std::move(waiter_);
      if (state == State::terminated) {
        discarded.swap(buffer_);
      }
      if (!terminatedAs_) {
        terminatedAs_ = reason;
      }
      if (!handlerRan_ && handler_) {
        handlerRan_ = true;
        handler = std::move(handler_);
        handler_ = nullptr;
      }
    }
    // The handler first: when a cancelled read ends the stream, this runs inside the token's
    // callback, and the resumed reader waits for that callback to return.
    if (handler) {
      handler(reason);
    }
    if (reader) {
      reader->wake(false);
    }
  }

  mutable std::mutex mutex_;
  const StreamBuffering buffering_;
  State state_ = State::active;
  std::deque<T> buffer_;
  std::shared_ptr<Waker> waiter_;
  Handler handler_;
  bool handlerRan_ = false;
  std::optional<StreamTermination> terminatedAs_;
};

}  // namespace detail

template <typename T>
class AsyncStream {
  using Storage = detail::StreamStorage<T>;

 public:
  // The producers' side; copies share the stream. Thread-safe.
  class Continuation {
   public:
    Continuation() = default;

    YieldResult yield(T value) const {
      return link_ ? link_->storage->yield(std::move(value)) : YieldResult::terminated;
    }
    void finish() const {
      if (link_) {
        link_->storage->finish();
      }
    }
    // Runs once, on the thread that ends the stream; at once when it already ended.
    void setOnTermination(std::function<void(StreamTermination)> handler) const {
      if (link_) {
        link_->storage->setOnTermination(std::move(handler));
      }
    }
    bool isTerminated() const { return !link_ || link_->storage->isTerminated(); }

   private:
    friend class AsyncStream;
    // The last producer gone finishes the stream, so the reader cannot wait forever.
    struct Link {
      explicit Link(std::shared_ptr<Storage> s) : storage(std::move(s)) {}
      Link(const Link&) = delete;
      Link& operator=(const Link&) = delete;
      ~Link() { storage->finish(); }
      std::shared_ptr<Storage> storage;
    };
    explicit Continuation(std::shared_ptr<Storage> storage)
        : link_(std::make_shared<Link>(std::move(storage))) {}
    std::shared_ptr<Link> link_;
  };

  class NextAwaiter {
   public:
    NextAwaiter(std::shared_ptr<Storage> storage, CancellationToken token)
        : storage_(std::move(storage)), token_(std::move(token)) {}

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> handle) {
      if (!storage_ || token_.isCancelled()) {
        return false;
      }
      auto waker = detail::Waker::forCurrentThread(handle);
      if (storage_->readyOrWait(waker)) {
        return false;
      }
      onCancel_ = token_.onCancel([storage = storage_] { storage->cancel(); });
      return true;
    }

    std::optional<T> await_resume() {
      onCancel_.reset();
      if (!storage_) {
        return std::nullopt;
      }
      if (token_.isCancelled()) {
        storage_->cancel();
        return std::nullopt;
      }
      return storage_->take();
    }

   private:
    std::shared_ptr<Storage> storage_;
    CancellationToken token_;
    CancellationRegistration onCancel_;
  };

  static std::pair<AsyncStream, Continuation> make(
      StreamBuffering buffering = StreamBuffering::unbounded()) {
    auto storage = std::make_shared<Storage>(buffering);
    return {AsyncStream(storage), Continuation(storage)};
  }

  // An empty stream: next() gives none at once.
  AsyncStream() = default;
  AsyncStream(AsyncStream&&) noexcept = default;
  AsyncStream& operator=(AsyncStream&& other) noexcept {
    if (this != &other) {
      release();
      storage_ = std::move(other.storage_);
    }
    return *this;
  }
  AsyncStream(const AsyncStream&) = delete;
  AsyncStream& operator=(const AsyncStream&) = delete;
  ~AsyncStream() { release(); }

  // The next value, or none once the stream has ended. One next() at a time. A cancelled token
  // ends the stream for good (the reader has gone away).
  [[nodiscard]] NextAwaiter next(CancellationToken token = {}) {
    return NextAwaiter(storage_, std::move(token));
  }

 private:
  explicit AsyncStream(std::shared_ptr<Storage> storage) : storage_(std::move(storage)) {}

  void release() {
    if (storage_) {
      storage_->cancel();
      storage_.reset();
    }
  }

  std::shared_ptr<Storage> storage_;
};

}  // namespace quor
