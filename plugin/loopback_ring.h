#pragma once

// One second of interleaved stereo frames at 48 kHz, each frame slot tagged with the absolute
// sample time last written into it. Writes add, so several writers of the same sample times mix;
// the first write of a new sample time into a slot clears what an older one left there. Reads
// deliver a written frame in one IO cycle only: every reader of that cycle (the same requested
// sample time and count) gets the same frames, and a later cycle that lands on them gets silence.
// A reader up to 4096 frames ahead of the newest write is given the newest frames instead.
//
// Real-time: no allocation, no locks; used from one thread at a time.
//
//   ring.Write(1000, frames, 512);
//   ring.Read(1000, out, 512);   // the frames just written

#include <array>
#include <cstdint>

namespace quor {

struct LoopbackRing {
  static constexpr std::int64_t kFrames = 48000;
  static constexpr std::int64_t kChannels = 2;
  static constexpr std::int64_t kMaxReaderLead = 4096;

  void Write(double sampleTime, const float* frames, std::uint32_t frameCount);
  void Read(double sampleTime, float* frames, std::uint32_t frameCount);
  // Back to the state of construction: nothing written, nothing served.
  void Reset();

  std::array<float, kFrames * kChannels> samples{};
  std::array<std::int64_t, kFrames> tags{};
  // One past the highest sample time ever written.
  std::int64_t highWaterMark = 0;
  // Sample times whose slots are known to carry them (empty when start == end): the common runs
  // are then copied without looking at every tag.
  std::int64_t knownStart = 0;
  std::int64_t knownEnd = 0;
  // While a whole second is known, the tags of its slots are left stale (every slot holds one of
  // its times); they are written back before the span moves elsewhere.
  bool tagsDeferred = false;
  void WriteDeferredTags();
  // Served frames of earlier cycles within the known span, silent but not yet zeroed: a read of
  // them gives silence, and they are zeroed only when written again or left behind by the span.
  std::int64_t spentStart = 0;
  std::int64_t spentEnd = 0;
  void ClearSpent(std::int64_t from, std::int64_t to);

  // The cycle last read: its requested start and count, and the sample times it was served.
  bool served = false;
  std::int64_t requestStart = 0;
  std::uint32_t requestCount = 0;
  std::int64_t servedStart = 0;
};

}  // namespace quor
