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

// How many slots of a run carry their own sample time: none, all, or some. Runs are almost
// always uniform (a first write, a second writer, a read of one write), and uniform runs are
// plain copies.
enum class Tags { None, All, Some };

Tags Scan(const std::int64_t* __restrict tag, std::int64_t t, std::int64_t count) {
  bool any = false;
  bool every = true;
  for (std::int64_t k = 0; k < count; ++k) {
    const bool same = tag[k] == t + k;
    any |= same;
    every &= same;
  }
  return every ? Tags::All : any ? Tags::Some : Tags::None;
}

// What the ring knows of the tags of frames [t, t + count) without looking at them: all carry
// their times when the run lies in the span known to (every write tags its whole span); none do
// when it starts at or past the high-water mark (every tag is below it; a slot whose tag matches
// without a write holds silence, so treating it as not matching changes nothing). Otherwise the
// tags are scanned.
Tags Known(const LoopbackRing& ring, const std::int64_t* tag, std::int64_t t, std::int64_t count) {
  if (ring.knownStart < ring.knownEnd && t >= ring.knownStart && t + count <= ring.knownEnd)
    return Tags::All;
  if (t >= ring.highWaterMark) return Tags::None;
  return Scan(tag, t, count);
}

void WriteRun(std::int64_t* __restrict tag, float* __restrict out, const float* __restrict in,
              std::int64_t t, std::int64_t count, Tags known) {
  switch (known) {
    case Tags::None:
      for (std::int64_t k = 0; k < count; ++k) tag[k] = t + k;
      std::memcpy(out, in, std::size_t(count) * LoopbackRing::kChannels * sizeof(float));
      return;
    case Tags::All:
      for (std::int64_t k = 0; k < count * LoopbackRing::kChannels; ++k) out[k] += in[k];
      return;
    case Tags::Some:
      for (std::int64_t k = 0; k < count; ++k) {
        const bool same = tag[k] == t + k;
        tag[k] = t + k;
        out[2 * k] = (same ? out[2 * k] : 0.0F) + in[2 * k];
        out[2 * k + 1] = (same ? out[2 * k + 1] : 0.0F) + in[2 * k + 1];
      }
      return;
  }
}

void ReadRun(const std::int64_t* __restrict tag, const float* __restrict s, float* __restrict out,
             std::int64_t t, std::int64_t count, Tags known) {
  const std::size_t bytes = std::size_t(count) * LoopbackRing::kChannels * sizeof(float);
  switch (known) {
    case Tags::None:
      std::memset(out, 0, bytes);
      return;
    case Tags::All:
      std::memcpy(out, s, bytes);
      return;
    case Tags::Some:
      for (std::int64_t k = 0; k < count; ++k) {
        const bool match = tag[k] == t + k;
        out[2 * k] = match ? s[2 * k] : 0.0F;
        out[2 * k + 1] = match ? s[2 * k + 1] : 0.0F;
      }
      return;
  }
}

// Clears the frames of a run that still carry its sample times.
void ClearRun(const std::int64_t* __restrict tag, float* __restrict s, std::int64_t t,
              std::int64_t count, Tags known) {
  switch (known) {
    case Tags::None:
      return;
    case Tags::All:
      std::memset(s, 0, std::size_t(count) * LoopbackRing::kChannels * sizeof(float));
      return;
    case Tags::Some:
      for (std::int64_t k = 0; k < count; ++k) {
        const bool spent = tag[k] == t + k;
        s[2 * k] = spent ? 0.0F : s[2 * k];
        s[2 * k + 1] = spent ? 0.0F : s[2 * k + 1];
      }
      return;
  }
}

}  // namespace

void LoopbackRing::Write(double sampleTime, const float* frames, std::uint32_t frameCount) {
  const std::int64_t t0 = Truncate(sampleTime);
  const std::int64_t n = frameCount;
  // A write longer than the ring overwrites its own first frames; trust no span while it runs.
  if (n > kFrames) knownStart = knownEnd = 0;
  ForEachRun(t0, n, [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count) {
    std::int64_t* tag = &tags[std::size_t(slot)];
    WriteRun(tag, &samples[std::size_t(slot * kChannels)], frames + i * kChannels, t, count,
             Known(*this, tag, t, count));
  });
  if (n == 0) return;
  // The span known to carry its times grows by this write while it stays within one second (no
  // two of its times then share a slot); otherwise it is this write's own last second.
  const std::int64_t end = t0 + n;
  const bool joins = knownStart < knownEnd && t0 <= knownEnd && end >= knownStart;
  if (joins && std::max(knownEnd, end) - std::min(knownStart, t0) <= kFrames) {
    knownStart = std::min(knownStart, t0);
    knownEnd = std::max(knownEnd, end);
  } else {
    knownStart = std::max(t0, end - kFrames);
    knownEnd = end;
  }
  if (end > highWaterMark) highWaterMark = end;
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
                   ClearRun(tag, &samples[std::size_t(slot * kChannels)], t, count,
                            Known(*this, tag, t, count));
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
               ReadRun(tag, &samples[std::size_t(slot * kChannels)], frames + i * kChannels, t,
                       count, Known(*this, tag, t, count));
             });
}

void LoopbackRing::Reset() {
  samples.fill(0.0F);
  tags.fill(0);
  highWaterMark = 0;
  knownStart = 0;
  knownEnd = 0;
  served = false;
  requestStart = 0;
  requestCount = 0;
  servedStart = 0;
}

}  // namespace quor
