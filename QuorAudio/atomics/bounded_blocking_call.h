#pragma once

#include <chrono>
#include <condition_variable>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

namespace quor {

// Runs a call that may block (building, starting or stopping an audio engine) on its own thread
// and gives up waiting at a deadline, so the caller is held for at most the time-out whatever the
// call does. The worker is never joined: a body that hangs keeps its thread while the caller moves
// on, and a value that arrives too late goes to the late handler (which stops a late engine).
struct BoundedBlockingCall {
  struct TimedOut {
    bool operator==(const TimedOut&) const = default;
  };
  template <class E>
  using Failure = std::variant<TimedOut, E>;

  static constexpr const char* threadName = "io.quortech.translate.bounded-call";

  // Body returns std::expected<T, E>; late receives a T that was produced after the caller gave up.
  template <class Body, class Late>
  static auto run(std::chrono::duration<double> timeout, Body body, Late late) {
    using Outcome = std::invoke_result_t<Body&>;
    using T = typename Outcome::value_type;
    using E = typename Outcome::error_type;
    using Result = std::expected<T, Failure<E>>;

    auto gate = std::make_shared<Gate<Outcome>>();
    const auto deadline = std::chrono::steady_clock::now() +
                          std::chrono::duration_cast<std::chrono::steady_clock::duration>(timeout);
    try {
      std::thread([gate, body = std::move(body), late = std::move(late)]() mutable {
        nameCurrentThread();
        Outcome outcome = body();
        {
          std::lock_guard lock(gate->mutex);
          if (!gate->givenUp) {
            gate->result.emplace(std::move(outcome));
            gate->condition.notify_all();
            return;
          }
        }
        if (outcome.has_value()) {
          if constexpr (std::is_void_v<T>) {
            late();
          } else {
            late(std::move(*outcome));
          }
        }
      }).detach();
    } catch (const std::system_error&) {
      // No thread to run it on: the body never ran, so there is nothing late to clean up.
      return Result(std::unexpect, TimedOut{});
    }

    std::unique_lock lock(gate->mutex);
    while (!gate->result.has_value()) {
      if (gate->condition.wait_until(lock, deadline) == std::cv_status::timeout) {
        if (!gate->result.has_value()) gate->givenUp = true;
        break;
      }
    }
    if (!gate->result.has_value()) return Result(std::unexpect, TimedOut{});
    Outcome outcome = std::move(*gate->result);
    if (!outcome.has_value()) return Result(std::unexpect, std::move(outcome.error()));
    if constexpr (std::is_void_v<T>) {
      return Result();
    } else {
      return Result(std::move(*outcome));
    }
  }

  // The form without a value: nothing to hand over when it finishes late.
  template <class Body>
  static auto run(std::chrono::duration<double> timeout, Body body) {
    return run(timeout, std::move(body), [] {});
  }

 private:
  template <class Outcome>
  struct Gate {
    std::mutex mutex;
    std::condition_variable condition;
    std::optional<Outcome> result;
    bool givenUp = false;
  };

  static void nameCurrentThread();
};

}  // namespace quor
