#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/atomics/atomic_cells.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/dsp/float_buffer.h"
#include "core/async/clock.h"
#include "core/interpreter/ducking.h"

namespace quor {

// Every 10 ms microphone block: echo cancelling, then (when asked) the echo gate that silences the
// microphone while the user hears the application's own speech, then the rings to the mixer and
// to the "to them" output.
class MicBlockProcessor {
 public:
  static constexpr std::int64_t blockSamples = 480;
  static constexpr std::int64_t silentMilliDb = -120000;

  MicBlockProcessor(std::shared_ptr<EchoCanceller> aec, std::shared_ptr<SPSCFloatRing> toTap,
                    std::shared_ptr<SPSCFloatRing> toThem, std::function<bool()> ttsPlaying,
                    std::function<Duration()> now);

  // Microphone receiver thread, real-time safe. Returns the samples written to the "to them"
  // ring when there is one, else to the mixer's ring.
  std::int64_t process(const float* block, std::int64_t count);

  // Control side, while the microphone is not running: a fresh gate that has seen no activity.
  void restart(bool gatingOn);

  // 1 = gate the microphone, anything else = never.
  AtomicInt& gating() { return gating_; }
  // What the user hears, in thousandths of a dB.
  AtomicInt& playbackMilliDb() { return playbackMilliDb_; }

 private:
  std::shared_ptr<EchoCanceller> aec_;
  std::shared_ptr<SPSCFloatRing> toTap_;
  std::shared_ptr<SPSCFloatRing> toThem_;
  FloatBuffer output_{blockSamples};
  AtomicInt gating_{0};
  AtomicInt playbackMilliDb_{silentMilliDb};
  std::function<bool()> ttsPlaying_;
  std::function<Duration()> now_;
  EchoGate gate_;
};

}  // namespace quor
