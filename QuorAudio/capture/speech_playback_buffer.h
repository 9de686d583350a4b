#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include <qcoro/qcorotask.h>

#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "core/async/cancellation.h"
#include "core/async/clock.h"

namespace quor {

// Synthesised speech queued for one output's render thread. One play at a time feeds the ring;
// the render callback adds what is queued into the block it builds.
class SpeechPlaybackBuffer {
 public:
  static constexpr std::int64_t defaultCapacity = 96000;  // 2 s at 48 kHz

  // play polls on clock (the continuous clock unless a test drives time).
  explicit SpeechPlaybackBuffer(std::int64_t capacity = defaultCapacity,
                                Clock& clock = ContinuousClock::shared());
  SpeechPlaybackBuffer(const SpeechPlaybackBuffer&) = delete;
  SpeechPlaybackBuffer& operator=(const SpeechPlaybackBuffer&) = delete;

  // Streams mono 48 kHz samples through the ring, topping it up every 5 ms. True once every
  // sample has been rendered; false when halted, stopped or cancelled (the rest is dropped).
  // Needs an event loop on the calling thread; the buffer must outlive the play.
  QCoro::Task<bool> play(std::vector<float> samples, CancellationToken cancel = {});

  // Render thread, real-time safe: adds queued speech on top of the block, returns the number of
  // samples added from the block's start.
  std::int64_t render(std::span<float> addingInto);

  // Control side, lock-free, any thread.
  void stop();
  void halt();
  void resume();
  bool isPlaying() const { return active_.load() != 0; }

  SPSCFloatRing& ring() { return ring_; }
  std::int64_t rendered() const { return rendered_.load(); }

 private:
  Clock& clock_;
  SPSCFloatRing ring_;
  AtomicInt rendered_{0};
  AtomicInt generation_{0};
  AtomicInt halted_{0};
  AtomicInt active_{0};
  std::unique_ptr<float[]> scratch_;
  std::int64_t scratchLength_;
};

}  // namespace quor
