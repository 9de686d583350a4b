#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <mutex>
#include <optional>

#include "QuorAudio/aec-bridge/aec3_bridge.h"
#include "QuorAudio/atomics/quor_atomics.h"
#include "QuorAudio/pcm/dsp_error.h"

namespace quor {

struct EchoCancellerStats {
  double erleDb = 0;
  int delayMs = 0;
  bool operator==(const EchoCancellerStats&) const = default;
};

// Removes from the microphone what the computer itself plays, at 48 kHz on mono 10 ms frames. The
// processor can be switched off and on while the real-time threads keep calling: each call counts
// itself in the in-flight count of the current epoch before it looks at the slot. A swap publishes
// the new processor, then moves the epoch on twice, each time waiting only for the calls counted
// under the epoch it left; calls that start later count under the new one and never prolong the
// wait, and after both rounds no call can still hold the removed processor.
//
// Processors are made whole on the thread that creates or enables the canceller, never on the
// real-time threads.
class EchoCanceller {
 public:
  static constexpr double sampleRate = 48000.0;
  static constexpr std::int64_t frameSamples = 480;

  // The configuration the capture runs its processors with.
  static Aec3Tuning captureTuning();

  // Enabled from the start. Without a tuning the processors have the library's default
  // configuration.
  static std::expected<std::unique_ptr<EchoCanceller>, DspError> create(
      std::optional<Aec3Tuning> tuning = std::nullopt);
  ~EchoCanceller();
  EchoCanceller(const EchoCanceller&) = delete;
  EchoCanceller& operator=(const EchoCanceller&) = delete;

  // Control side.
  void disable();
  // Installs a fresh processor (everything the old one adapted is gone); a failure leaves the
  // canceller disabled.
  std::expected<void, DspError> enable();
  void reset();
  bool isEnabled() const;

  // Real-time safe: no lock, no allocation. A frame must be exactly 480 samples.
  bool processReverse(const float* samples, std::int64_t count);
  // Without a processor the input is copied to the output unchanged and the answer is false.
  bool processCapture(const float* input, std::int64_t inputCount, float* output,
                      std::int64_t outputCount);
  EchoCancellerStats stats();

 private:
  // A call's hold on the slot: the in-flight count it was counted in.
  class Hold;

  EchoCanceller(std::optional<Aec3Tuning> tuning, QuorAtomicPtrCell* slot, QuorAtomicIntCell* epoch,
                QuorAtomicIntCell* even, QuorAtomicIntCell* odd);
  void swapIn(Aec3Handle* handle);
  void drainEpoch();

  const std::optional<Aec3Tuning> tuning_;
  QuorAtomicPtrCell* slot_;
  QuorAtomicIntCell* epoch_;
  QuorAtomicIntCell* inFlight_[2];
  std::mutex controlLock_;
};

}  // namespace quor
