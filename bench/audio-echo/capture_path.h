#pragma once

// The capture's microphone path assembled from its real parts and run offline, block by block,
// plus the measurements made on what comes out of it.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "QuorAudio/aec-bridge/echo_canceller.h"
#include "QuorAudio/atomics/spsc_float_ring.h"
#include "QuorAudio/capture/mic_block_processor.h"
#include "QuorAudio/dsp/capture_mixer.h"
#include "QuorAudio/dsp/drift_compensator.h"
#include "bench/audio-echo/echo_room.h"

namespace quor::echobench {

// Echo canceller, microphone block processor, the microphone ring and its drift compensator, the
// mixer with its 48 -> 16 kHz converter and 100 ms chunker, wired as the running capture wires
// them. The tap is silent so that the chunks carry the microphone alone: the tapped sound is added
// unchanged and would only hide what the canceller left.
class MicrophonePath {
 public:
  // keepSamples false drops the chunks after counting them (for timing); cancelling false runs
  // the path with the canceller switched off.
  static std::unique_ptr<MicrophonePath> create(bool keepSamples = true, bool cancelling = true);

  // One 10 ms step in the capture's order: the far-end block reaches the canceller's render side
  // (the tap callback), the microphone block goes through the processor into its ring (the
  // microphone thread), and the tap callback pulls it through the compensator into the mixer.
  void step(const float* far, const float* mic);

  // Every sample the chunks carried, in order, as floats of full scale.
  const std::vector<float>& samples() const { return samples_; }
  // For each chunk, the number of steps completed when it was emitted.
  const std::vector<std::int64_t>& emittedAfter() const { return emittedAfter_; }
  std::int64_t chunks() const { return chunks_; }

 private:
  MicrophonePath() = default;

  std::shared_ptr<EchoCanceller> aec_;
  std::shared_ptr<SPSCFloatRing> ring_;
  std::unique_ptr<MicBlockProcessor> processor_;
  DriftCompensator drift_;
  std::unique_ptr<CaptureMixer> mixer_;
  std::vector<float> pulled_ = std::vector<float>(kBlock);
  std::vector<float> silentTap_ = std::vector<float>(kBlock);
  std::vector<float> samples_;
  std::vector<std::int64_t> emittedAfter_;
  std::int64_t steps_ = 0;
  std::int64_t chunks_ = 0;
  bool keep_ = true;
};

// Runs a whole signal pair through a fresh path.
std::unique_ptr<MicrophonePath> runPath(std::span<const float> far, std::span<const float> mic,
                                        bool cancelling = true);

// A signal as the speech service would get it without any processing: through the same 48 -> 16
// kHz converter, as floats.
std::vector<float> at16k(std::span<const float> signal);

// The lag (16 kHz samples, 0..maxLag) by which the path's output trails the reference, found where
// the reference is loud.
std::int64_t lagOf(std::span<const float> output, std::span<const float> reference,
                   std::int64_t maxLag);

struct EchoFigures {
  double erleDb = 0;             // echo at the microphone over what is left, far end alone
  double doubleTalkDb = 0;       // near-end gain while both talk (projection on the near end)
  double doubleTalkLevelDb = 0;  // output level over near-end level while both talk
  double nearOnlyDb = 0;         // near-end gain while only the near end talks
  double withinShare = 0;        // share of double-talk chunks whose near-end gain is within 6 dB
  std::int64_t lag = 0;          // path delay in 16 kHz samples
};

// Judges a conversation's output chunk by chunk (100 ms). A chunk counts as far end alone when the
// echo reaching the microphone is above -60 dBFS and the near end is silent, as double talk when
// both are above -50 dBFS; only chunks from skipSeconds on count.
EchoFigures judge(const Conversation& c, std::span<const float> output, double skipSeconds);

struct Percentiles {
  double total = 0;
  double p50 = 0;
  double p99 = 0;
  double max = 0;
};
Percentiles percentiles(std::vector<double> values);

}  // namespace quor::echobench
