#pragma once

// Cooperative cancellation over std::stop_source. A coroutine checks its token after every
// co_await; the toolkit's awaitables (sleep, stream reads, task completion) also end early when
// their token is cancelled, so a cancelled coroutine reaches its next check promptly.

#include <functional>
#include <memory>
#include <stop_token>

namespace quor {

// Keeps a cancellation callback registered; destroying it (or reset()) unregisters it. When the
// callback is running on another thread, unregistering waits for it to return.
class CancellationRegistration {
 public:
  CancellationRegistration() = default;
  CancellationRegistration(const std::stop_token& token, std::function<void()> callback);

  void reset() { callback_.reset(); }
  bool isActive() const { return callback_ != nullptr; }

 private:
  std::unique_ptr<std::stop_callback<std::function<void()>>> callback_;
};

class CancellationToken {
 public:
  // A token that is never cancelled.
  CancellationToken() = default;
  explicit CancellationToken(std::stop_token token) : token_(std::move(token)) {}

  bool isCancelled() const noexcept { return token_.stop_requested(); }
  bool canBeCancelled() const noexcept { return token_.stop_possible(); }
  const std::stop_token& stopToken() const noexcept { return token_; }

  // Runs `callback` once on the cancelling thread when cancellation is requested, or at once on
  // this thread when it already was. Keep the registration as long as the callback may run.
  [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const {
    return CancellationRegistration(token_, std::move(callback));
  }

 private:
  std::stop_token token_;
};

class CancellationSource {
 public:
  CancellationSource();
  // A source that is also cancelled when `parent` is.
  static CancellationSource linkedTo(const CancellationToken& parent);

  CancellationToken token() const { return CancellationToken(state_->source.get_token()); }
  // Returns false when cancellation was already requested.
  bool cancel() { return state_->source.request_stop(); }
  bool isCancelled() const { return state_->source.stop_requested(); }

 private:
  struct State {
    std::stop_source source;
    CancellationRegistration link;
  };
  std::shared_ptr<State> state_;
};

}  // namespace quor
