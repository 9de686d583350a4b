#include "QuorAudio/dsp/drift_compensator.h"

#include <algorithm>
#include <limits>

namespace quor {

namespace {
constexpr auto kNone = std::numeric_limits<std::int64_t>::max();
}

DriftCompensator::DriftCompensator(std::int64_t target, std::int64_t tolerance,
                                   std::int64_t maxFrames)
    : target_(target), tolerance_(tolerance), maxFrames_(maxFrames), scratch_(maxFrames + 1) {
  restartWindows();
}

void DriftCompensator::restartWindows() {
  lows_ = {kNone, kNone};
  draining_ = false;
  pullsInWindow_ = 0;
  pullsSinceRestart_ = 0;
}

void DriftCompensator::noteArrivals(std::int64_t fill) {
  // What the ring held when first looked at came before any pull to measure it against.
  if (watching_) bursts_[0] = std::max(bursts_[0], fill - leftAfterPull_);
  watching_ = true;
}

std::int64_t DriftCompensator::extra() const {
  return std::max<std::int64_t>(0, std::max(bursts_[0], bursts_[1]) - maxFrames_);
}

std::int64_t DriftCompensator::lowest(std::int64_t fill) {
  // Fills are kept as if no sample had been slipped, so the low of a window stays comparable
  // after a correction.
  lows_[0] = std::min(lows_[0], fill + slipped_);
  const auto low = std::min(lows_[0], lows_[1]) - slipped_;
  pullsSinceRestart_ += 1;
  return low;
}

void DriftCompensator::endPull(SPSCFloatRing& ring) {
  leftAfterPull_ = ring.count();
  if (++pullsInWindow_ < kWindowPulls) return;
  pullsInWindow_ = 0;
  lows_ = {kNone, lows_[0]};
  bursts_ = {0, bursts_[0]};
}

void DriftCompensator::pull(SPSCFloatRing& ring, float* destination, std::int64_t count) {
  const auto silence = [&] {
    if (destination != nullptr && count > 0) std::fill_n(destination, count, 0.0f);
  };
  if (count < 2 || count > maxFrames_ || destination == nullptr) {
    silence();
    return;
  }
  const auto into = [](float* where, std::int64_t n) {
    return std::span<float>(where, static_cast<std::size_t>(n));
  };
  // A producer that delivers more than a block between two pulls leaves the ring that much lower
  // before its next delivery: it starts with that much more in hand, and afterwards the low point
  // of the fill, not the fill of the moment, is held near the target.
  if (!primed_) {
    const auto fill = ring.count();
    noteArrivals(fill);
    const auto start = std::min(target_ + extra(), ring.capacity() - maxFrames_);
    if (fill < start) {
      silence();
      endPull(ring);
      return;
    }
    ring.discard(ring.count() - start);
    primed_ = true;
    restartWindows();
    leftAfterPull_ = ring.count();
  }
  auto fill = ring.count();
  noteArrivals(fill);
  if (fill > ring.capacity() - maxFrames_) {
    ring.discard(fill - target_);
    ++resyncs_;
    fill = ring.count();
    restartWindows();
  }
  if (fill < count) {
    ring.read(into(destination, count));
    primed_ = false;
    ++resyncs_;
    endPull(ring);
    return;
  }
  // The low point is held from the target up to the tolerance above it: a slower producer lowers
  // it a whole block at a time (when a delivery slips past a pull), which from the target still
  // leaves a block to read. Above the band it is brought back to the target.
  const auto low = lowest(fill);
  // Only a low seen over the whole look-back may start taking samples away, and then down to the
  // target; one that is too low acts at once.
  if (pullsSinceRestart_ > 2 * kWindowPulls && low > target_ + tolerance_) draining_ = true;
  if (low <= target_) draining_ = false;
  const auto h = count / 2;
  float* s = scratch_.data();
  if (draining_) {
    // One sample too many: the two middle samples become their average.
    ring.read(into(s, count + 1));
    for (std::int64_t i = 0; i < h - 1; ++i) destination[i] = s[i];
    destination[h - 1] = (s[h - 1] + s[h]) * 0.5f;
    for (std::int64_t i = h; i < count; ++i) destination[i] = s[i + 1];
    ++corrections_;
    ++slipped_;
  } else if (low < target_) {
    // One sample short: the middle sample is repeated.
    ring.read(into(s, count - 1));
    // Only count - 1 samples were read: a block of two repeats its one sample.
    for (std::int64_t i = 0; i <= h; ++i) destination[i] = s[std::min(i, count - 2)];
    for (std::int64_t i = h + 1; i < count; ++i) destination[i] = s[i - 1];
    ++corrections_;
    --slipped_;
  } else {
    ring.read(into(destination, count));
  }
  endPull(ring);
}

}  // namespace quor
