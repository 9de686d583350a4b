#pragma once

// The running capture (LiveCapture on the simulated platform, microphone plan) fed with given
// signals, and what its chunks carry of the microphone.

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "QuorAudio/aec-bridge/aec3_bridge.h"

namespace quor::echobench {

struct MicrophoneDevice {
  double sampleRate = 48000;
  double driftPpm = 0;
  std::int64_t blockFrames = 480;
  std::chrono::microseconds jitter{0};
};

// Plays far (48 kHz) as the system's sound, which the tap hears, and mic (in the microphone's own
// frames) at the microphone; the chunks the capture emits, as 16 kHz floats of full scale.
// slips counts the microphone ring's corrections and resyncs when given.
struct Slips {
  std::int64_t corrections = 0;
  std::int64_t resyncs = 0;
};
std::vector<float> captureChunks(const MicrophoneDevice& device, std::span<const float> far,
                                 std::span<const float> mic,
                                 const std::optional<Aec3Tuning>& tuning, Slips* slips = nullptr);

// Clicks at the microphone (in its own frames) with nothing playing: for each click, the
// milliseconds from the click until the chunk holding its first loud sample was emitted, the
// time line advanced in 1 ms steps. Negative when a click never reached the chunks.
std::vector<double> clickLatencies(const MicrophoneDevice& device, std::span<const float> mic,
                                   std::span<const std::int64_t> clickFrames,
                                   Slips* slips = nullptr);

// The microphone's share of the chunks: the chunks less those of the same run with a silent
// microphone, which carry the tap alone (the mixer adds the two at unity and converts linearly).
std::vector<float> microphoneInChunks(std::span<const float> chunks,
                                      std::span<const float> tapAlone);

}  // namespace quor::echobench
