#include "QuorAudio/dsp/drift_compensator.h"

#include <algorithm>

namespace quor {

DriftCompensator::DriftCompensator(std::int64_t target, std::int64_t tolerance,
                                   std::int64_t maxFrames)
    : target_(target), tolerance_(tolerance), maxFrames_(maxFrames), scratch_(maxFrames + 1) {}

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
  if (!primed_) {
    const auto fill = ring.count();
    if (fill < target_) {
      silence();
      return;
    }
    ring.discard(ring.count() - target_);
    primed_ = true;
  }
  auto fill = ring.count();
  if (fill > ring.capacity() - maxFrames_) {
    ring.discard(fill - target_);
    ++resyncs_;
    fill = ring.count();
  }
  if (fill < count) {
    ring.read(into(destination, count));
    primed_ = false;
    ++resyncs_;
    return;
  }
  const auto h = count / 2;
  float* s = scratch_.data();
  if (fill > target_ + tolerance_) {
    // One sample too many: the two middle samples become their average.
    ring.read(into(s, count + 1));
    for (std::int64_t i = 0; i < h - 1; ++i) destination[i] = s[i];
    destination[h - 1] = (s[h - 1] + s[h]) * 0.5f;
    for (std::int64_t i = h; i < count; ++i) destination[i] = s[i + 1];
    ++corrections_;
  } else if (fill < target_ - tolerance_) {
    // One sample short: the middle sample is repeated.
    ring.read(into(s, count - 1));
    // Only count - 1 samples were read: a block of two repeats its one sample.
    for (std::int64_t i = 0; i <= h; ++i) destination[i] = s[std::min(i, count - 2)];
    for (std::int64_t i = h + 1; i < count; ++i) destination[i] = s[i - 1];
    ++corrections_;
  } else {
    ring.read(into(destination, count));
  }
}

}  // namespace quor
