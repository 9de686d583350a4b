#pragma once

// The chunks waiting to be spoken on one route, and the speaking rate for each: it rises in small
// steps while reading falls behind, falls back in small steps as it catches up, and starts again
// at the base rate after a pause. Pure value: the caller passes the continuous clock's instant.

#include "core/async/clock.h"

#include <QtGlobal>

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <utility>

namespace quor {

struct SpeechPace {
  SpeechPace() = delete;

  // Rate of a fresh or rested queue, as a multiple of the voice's normal rate.
  static constexpr double baseRate = 1.2;
  static constexpr double maximumRate = 2.0;
  static constexpr double upStep = 0.15;
  static constexpr double downStep = 0.1;
  // Spoken at rate 1.0, for estimates.
  static constexpr double charactersPerSecond = 16.0;
  // Lag that needs no speed-up.
  static constexpr Duration lagFloor = std::chrono::milliseconds(800);
  // Rate added per second of lag above the floor.
  static constexpr double lagGain = 0.3;
  // Pause after the last spoken item from which the rate starts again at the base rate.
  static constexpr Duration idleAfter = std::chrono::milliseconds(1500);

  static double seconds(Duration duration);
  static double target(Duration lag);
  static double ramp(double from, double toward);
  static Duration estimatedDuration(std::int64_t characters, double rate);
  static Duration lag(Duration waiting, Duration ahead, std::int64_t charactersBehind, double rate);
};

template <typename Item>
class SpeechQueue {
 public:
  struct Entry {
    Item item;
    Instant enqueuedAt;

    bool operator==(const Entry&) const = default;
  };

  struct Next {
    Item item;
    double rate = SpeechPace::baseRate;
    Duration lag{};

    bool operator==(const Next&) const = default;
  };

  qsizetype count() const { return static_cast<qsizetype>(items_.size()); }
  const std::deque<Entry>& items() const { return items_; }
  double lastRate() const { return lastRate_; }
  std::optional<Instant> lastSpokenAt() const { return lastSpokenAt_; }

  void enqueue(Item item, Instant now) { items_.push_back(Entry{std::move(item), now}); }

  // Takes the first item with the rate to speak it at. `ahead` is speech already handed to the
  // output and still to be heard before this item; `characters` gives an item's size.
  std::optional<Next> next(Instant now, Duration ahead,
                           const std::function<std::int64_t(const Item&)>& characters) {
    if (items_.empty()) return std::nullopt;
    Entry first = std::move(items_.front());
    items_.pop_front();

    std::int64_t behind = 0;
    for (const Entry& e : items_) behind += characters(e.item);

    // A backlog, or speech that just went on, keeps the pace; a rested or new queue starts over.
    const bool rested =
        items_.empty() && (!lastSpokenAt_ || now - *lastSpokenAt_ >= SpeechPace::idleAfter);
    const double from = rested ? SpeechPace::baseRate : lastRate_;
    const Duration lag = SpeechPace::lag(now - first.enqueuedAt, ahead, behind, from);
    const double rate =
        rested ? SpeechPace::baseRate : SpeechPace::ramp(lastRate_, SpeechPace::target(lag));
    lastRate_ = rate;
    return Next{std::move(first.item), rate, lag};
  }

  void spoken(Instant now) { lastSpokenAt_ = now; }
  // The pace stays, so a route restarted soon after keeps its rate.
  void removeAll() { items_.clear(); }

  bool operator==(const SpeechQueue&) const = default;

 private:
  std::deque<Entry> items_{};
  double lastRate_ = SpeechPace::baseRate;
  std::optional<Instant> lastSpokenAt_{};
};

}  // namespace quor
