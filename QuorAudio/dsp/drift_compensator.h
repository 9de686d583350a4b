#pragma once

#include <cstdint>

#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/float_buffer.h"

namespace quor {

// Pulls fixed blocks out of a ring that one device clock fills and another drains, holding the
// fill near a target: one sample is inserted or removed per block when the fill drifts, an
// overflow resynchronises to the target and an underflow starts again from silence. Used by the
// ring's one consumer thread; only the read side of the ring moves.
class DriftCompensator {
 public:
  DriftCompensator(std::int64_t target = 960, std::int64_t tolerance = 240,
                   std::int64_t maxFrames = 480);

  // Real-time safe: always writes exactly count samples into destination.
  void pull(SPSCFloatRing& ring, float* destination, std::int64_t count);

  // After a gap (the microphone went off), wait for the target again before serving.
  void unprime() { primed_ = false; }
  bool primed() const { return primed_; }
  std::int64_t corrections() const { return corrections_; }
  std::int64_t resyncs() const { return resyncs_; }

 private:
  std::int64_t target_;
  std::int64_t tolerance_;
  std::int64_t maxFrames_;
  FloatBuffer scratch_;
  bool primed_ = false;
  std::int64_t corrections_ = 0;
  std::int64_t resyncs_ = 0;
};

}  // namespace quor
