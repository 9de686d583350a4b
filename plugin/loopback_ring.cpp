#include "plugin/loopback_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace quor {
namespace {

// Sample times come from the server; keep their truncation defined whatever it sends.
std::int64_t Truncate(double sampleTime) {
  constexpr double kLimit = 4.0e18;
  if (!std::isfinite(sampleTime)) return 0;
  return std::int64_t(std::clamp(sampleTime, -kLimit, kLimit));
}

std::int64_t SlotOf(std::int64_t t) {
  const std::int64_t r = t % LoopbackRing::kFrames;
  return r < 0 ? r + LoopbackRing::kFrames : r;
}

// Calls run(slot, t, i, count) for the contiguous runs of slots that frames [t0, t0 + n) take.
template <typename Run>
void ForEachRun(std::int64_t t0, std::int64_t n, Run run) {
  std::int64_t i = 0;
  while (i < n) {
    const std::int64_t slot = SlotOf(t0 + i);
    const std::int64_t count = std::min(n - i, LoopbackRing::kFrames - slot);
    run(slot, t0 + i, i, count);
    i += count;
  }
}

}  // namespace

void LoopbackRing::Write(double sampleTime, const float* frames, std::uint32_t frameCount) {
  const std::int64_t t0 = Truncate(sampleTime);
  const std::int64_t n = frameCount;
  ForEachRun(t0, n, [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count) {
    std::int64_t* tag = &tags[std::size_t(slot)];
    float* out = &samples[std::size_t(slot * kChannels)];
    const float* in = frames + i * kChannels;
    for (std::int64_t k = 0; k < count; ++k) {
      const bool same = tag[k] == t + k;
      tag[k] = t + k;
      out[2 * k] = (same ? out[2 * k] : 0.0F) + in[2 * k];
      out[2 * k + 1] = (same ? out[2 * k + 1] : 0.0F) + in[2 * k + 1];
    }
  });
  if (t0 + n > highWaterMark) highWaterMark = t0 + n;
}

void LoopbackRing::Read(double sampleTime, float* frames, std::uint32_t frameCount) {
  if (frameCount == 0) return;
  const std::int64_t t0 = Truncate(sampleTime);
  const std::int64_t n = frameCount;
  const bool sameCycle = served && t0 == requestStart && frameCount == requestCount;
  if (!sameCycle) {
    // What the previous cycle served is spent: clear it, unless a newer time took the slot.
    if (served) {
      ForEachRun(servedStart, requestCount,
                 [&](std::int64_t slot, std::int64_t t, std::int64_t, std::int64_t count) {
                   const std::int64_t* tag = &tags[std::size_t(slot)];
                   float* s = &samples[std::size_t(slot * kChannels)];
                   for (std::int64_t k = 0; k < count; ++k) {
                     const bool spent = tag[k] == t + k;
                     s[2 * k] = spent ? 0.0F : s[2 * k];
                     s[2 * k + 1] = spent ? 0.0F : s[2 * k + 1];
                   }
                 });
    }
    const std::int64_t end = t0 + n;
    const std::int64_t hw = highWaterMark;
    servedStart = (hw < end && end - hw <= kMaxReaderLead) ? hw - n : t0;
    requestStart = t0;
    requestCount = frameCount;
    served = true;
  }
  ForEachRun(servedStart, n,
             [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count) {
               const std::int64_t* tag = &tags[std::size_t(slot)];
               const float* s = &samples[std::size_t(slot * kChannels)];
               float* out = frames + i * kChannels;
               for (std::int64_t k = 0; k < count; ++k) {
                 const bool match = tag[k] == t + k;
                 out[2 * k] = match ? s[2 * k] : 0.0F;
                 out[2 * k + 1] = match ? s[2 * k + 1] : 0.0F;
               }
             });
}

void LoopbackRing::Reset() {
  samples.fill(0.0F);
  tags.fill(0);
  highWaterMark = 0;
  served = false;
  requestStart = 0;
  requestCount = 0;
  servedStart = 0;
}

}  // namespace quor
