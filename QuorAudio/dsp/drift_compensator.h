#pragma once

#include <array>
#include <cstdint>

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/float_buffer.h"

namespace quor {

// Pulls fixed blocks out of a ring that one device clock fills and another drains, holding the
// fill near a target: one sample is inserted or removed per block when the fill drifts, an
// overflow resynchronises to the target and an underflow starts again from silence. What is held
// (between the target and the tolerance above it) is the lowest fill seen over the last one to two
// seconds, not the fill of the moment, so a producer that delivers in bursts larger than a block
// (1024-frame devices, 44.1 kHz audio cut into 10 ms blocks, late callbacks) neither runs the ring
// dry nor gets corrected on its own rhythm, and a slower producer, whose deliveries slip past a
// pull a whole block at a time, still finds a block to read. Used by the ring's one consumer
// thread; only the read side of the ring moves.
class DriftCompensator {
 public:
  DriftCompensator(std::int64_t target = 960, std::int64_t tolerance = 240,
                   std::int64_t maxFrames = 480);

  // Real-time safe: always writes exactly count samples into destination.
  void pull(SPSCFloatRing& ring, float* destination, std::int64_t count);

  // After a gap (the microphone went off), wait for the target again before serving.
  void unprime() {
    primed_ = false;
    watching_ = false;
  }
  bool primed() const { return primed_; }
  std::int64_t corrections() const { return corrections_; }
  std::int64_t resyncs() const { return resyncs_; }

 private:
  // Pulls over which the low point of the fill and the largest delivery are taken; two windows
  // are looked back on.
  static constexpr std::int64_t kWindowPulls = 100;

  void restartWindows();
  void noteArrivals(std::int64_t fill);
  // How much more than a block the producer delivered at once lately.
  std::int64_t extra() const;
  std::int64_t lowest(std::int64_t fill);
  void endPull(SPSCFloatRing& ring);

  std::int64_t target_;
  std::int64_t tolerance_;
  std::int64_t maxFrames_;
  FloatBuffer scratch_;
  bool primed_ = false;
  std::int64_t corrections_ = 0;
  std::int64_t resyncs_ = 0;
  std::int64_t slipped_ = 0;  // samples removed less samples inserted
  bool draining_ = false;     // taking samples away until the low point is back at the target
  bool watching_ = false;     // a pull has seen the ring since the last unprime
  std::int64_t leftAfterPull_ = 0;
  std::array<std::int64_t, 2> lows_{};    // this window's and the last one's
  std::array<std::int64_t, 2> bursts_{};  // the same for the largest delivery between pulls
  std::int64_t pullsInWindow_ = 0;
  std::int64_t pullsSinceRestart_ = 0;
};

}  // namespace quor
