#include "plugin/loopback_ring.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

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
enum class Tags { None, All, Some, Spent };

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
  // Frames served in an earlier cycle and not zeroed yet read as silence.
  if (ring.spentStart < ring.spentEnd && t >= ring.spentStart && t + count <= ring.spentEnd)
    return Tags::Spent;
  if (ring.knownStart < ring.knownEnd && t >= ring.knownStart && t + count <= ring.knownEnd)
    return Tags::All;
  if (t >= ring.highWaterMark) return Tags::None;
  // A whole second known: every slot holds one of its times, so no other time matches (and the
  // slots' tags are not kept up to date then).
  if (ring.tagsDeferred) return Tags::None;
  return Scan(tag, t, count);
}

// Calls run(slot, t, i, count, tags) for the pieces of frames [t0, t0 + n): the ring's contiguous
// runs, cut where the known and spent spans start and end, so each piece lies wholly in or outside
// each.
template <typename Run>
void ForEachPiece(const LoopbackRing& ring, std::int64_t t0, std::int64_t n, Run run) {
  ForEachRun(t0, n, [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count) {
    std::int64_t cuts[6] = {t, t + count, t + count, t + count, t + count, t + count};
    int pieces = 1;
    // The spent span lies within the known span, so the four edges come in this order.
    const bool known = ring.knownStart < ring.knownEnd;
    const bool spent = ring.spentStart < ring.spentEnd;
    const std::pair<std::int64_t, bool> edges[] = {{ring.knownStart, known},
                                                   {ring.spentStart, spent},
                                                   {ring.spentEnd, spent},
                                                   {ring.knownEnd, known}};
    for (const auto& [edge, present] : edges) {
      if (present && edge > cuts[pieces - 1] && edge < t + count) cuts[pieces++] = edge;
    }
    cuts[pieces] = t + count;
    for (int p = 0; p < pieces; ++p) {
      const std::int64_t offset = cuts[p] - t;
      const std::int64_t length = cuts[p + 1] - cuts[p];
      const std::int64_t* tag = &ring.tags[std::size_t(slot + offset)];
      run(slot + offset, cuts[p], i + offset, length, Known(ring, tag, cuts[p], length));
    }
  });
}

void WriteRun(std::int64_t* __restrict tag, float* __restrict out, const float* __restrict in,
              std::int64_t t, std::int64_t count, Tags known, bool keepTags) {
  switch (known) {
    case Tags::None:
      if (keepTags) {
        for (std::int64_t k = 0; k < count; ++k) tag[k] = t + k;
      }
      std::memcpy(out, in, std::size_t(count) * LoopbackRing::kChannels * sizeof(float));
      return;
    case Tags::All:
      for (std::int64_t k = 0; k < count * LoopbackRing::kChannels; ++k) out[k] += in[k];
      return;
    case Tags::Spent:
      // Silence under the write.
      std::memcpy(out, in, std::size_t(count) * LoopbackRing::kChannels * sizeof(float));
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
    case Tags::Spent:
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
    case Tags::Spent:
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
  if (n == 0) return;
  const std::int64_t end = t0 + n;
  // The span known to carry its times after this write: grown by the write when the two join,
  // keeping its newest second when the write runs on past its end (the times it drops share
  // their slots with the write's); otherwise this write's own last second.
  const bool joins = knownStart < knownEnd && t0 <= knownEnd && end >= knownStart && n <= kFrames;
  std::int64_t nextStart = std::max(t0, end - kFrames);
  std::int64_t nextEnd = end;
  bool slides = false;
  if (joins && t0 >= knownStart) {
    nextEnd = std::max(knownEnd, end);
    nextStart = std::max(knownStart, nextEnd - kFrames);
    slides = true;
  } else if (joins && std::max(knownEnd, end) - t0 <= kFrames) {
    nextStart = t0;
    nextEnd = std::max(knownEnd, end);
  }
  // A span that leaves times behind hands their tags and their silence back to the slots first.
  if (!slides) {
    WriteDeferredTags();
    ClearSpent(spentStart, spentEnd);
    spentStart = spentEnd = 0;
  } else if (t0 < spentEnd && end > spentStart) {
    // New audio for spent times: what the write does not cover stays spent, in one piece.
    const std::int64_t from = std::max(t0, spentStart);
    const std::int64_t to = std::min(end, spentEnd);
    ClearSpent(from, to);
    if (from > spentStart && to < spentEnd) ClearSpent(to, spentEnd);
    if (from > spentStart) {
      spentEnd = from;
    } else {
      spentStart = to;
    }
    if (spentStart >= spentEnd) spentStart = spentEnd = 0;
  }
  // A write longer than the ring overwrites its own first frames; trust no span while it runs.
  if (n > kFrames) knownStart = knownEnd = 0;
  // A steady writer keeps a whole second known: its slots' tags are then not needed.
  const bool defers = slides && nextEnd - nextStart == kFrames;
  ForEachPiece(
      *this, t0, n,
      [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count, Tags known) {
        WriteRun(&tags[std::size_t(slot)], &samples[std::size_t(slot * kChannels)],
                 frames + i * kChannels, t, count, known, !defers);
      });
  knownStart = nextStart;
  knownEnd = nextEnd;
  tagsDeferred = defers || (slides && tagsDeferred);
  // Spent times the known span dropped share their slots with newer ones now: nothing to zero.
  if (spentStart < spentEnd) {
    spentStart = std::max(spentStart, knownStart);
    if (spentStart >= spentEnd) spentStart = spentEnd = 0;
  }
  if (end > highWaterMark) highWaterMark = end;
}

void LoopbackRing::ClearSpent(std::int64_t from, std::int64_t to) {
  if (from >= to) return;
  // Within the known span every slot carries its own time.
  ForEachRun(from, to - from,
             [&](std::int64_t slot, std::int64_t, std::int64_t, std::int64_t count) {
               std::memset(&samples[std::size_t(slot * kChannels)], 0,
                           std::size_t(count) * kChannels * sizeof(float));
             });
}

void LoopbackRing::WriteDeferredTags() {
  if (!tagsDeferred) return;
  tagsDeferred = false;
  ForEachRun(knownStart, knownEnd - knownStart,
             [&](std::int64_t slot, std::int64_t t, std::int64_t, std::int64_t count) {
               std::int64_t* tag = &tags[std::size_t(slot)];
               for (std::int64_t k = 0; k < count; ++k) tag[k] = t + k;
             });
}

void LoopbackRing::Read(double sampleTime, float* frames, std::uint32_t frameCount) {
  if (frameCount == 0) return;
  const std::int64_t t0 = Truncate(sampleTime);
  const std::int64_t n = frameCount;
  const bool sameCycle = served && t0 == requestStart && frameCount == requestCount;
  if (!sameCycle) {
    // What the previous cycle served is spent: within the known span it just joins the spent
    // span (zeroed when written again or left behind); elsewhere it is cleared now, unless a newer
    // time took the slot.
    if (served) {
      ForEachPiece(
          *this, servedStart, requestCount,
          [&](std::int64_t slot, std::int64_t t, std::int64_t, std::int64_t count, Tags known) {
            // A piece within the known span (spent or not) is left to the spent span.
            if (knownStart < knownEnd && t >= knownStart && t + count <= knownEnd) return;
            ClearRun(&tags[std::size_t(slot)], &samples[std::size_t(slot * kChannels)], t, count,
                     known);
          });
      const std::int64_t from = std::max(servedStart, knownStart);
      const std::int64_t to = std::min(servedStart + std::int64_t(requestCount), knownEnd);
      if (knownStart < knownEnd && from < to) {
        if (spentStart < spentEnd && from <= spentEnd && to >= spentStart) {
          spentStart = std::min(spentStart, from);
          spentEnd = std::max(spentEnd, to);
        } else {
          ClearSpent(spentStart, spentEnd);
          spentStart = from;
          spentEnd = to;
        }
      }
    }
    const std::int64_t end = t0 + n;
    const std::int64_t hw = highWaterMark;
    servedStart = (hw < end && end - hw <= kMaxReaderLead) ? hw - n : t0;
    requestStart = t0;
    requestCount = frameCount;
    served = true;
  }
  ForEachPiece(
      *this, servedStart, n,
      [&](std::int64_t slot, std::int64_t t, std::int64_t i, std::int64_t count, Tags known) {
        ReadRun(&tags[std::size_t(slot)], &samples[std::size_t(slot * kChannels)],
                frames + i * kChannels, t, count, known);
      });
}

void LoopbackRing::Reset() {
  samples.fill(0.0F);
  tags.fill(0);
  highWaterMark = 0;
  knownStart = 0;
  knownEnd = 0;
  tagsDeferred = false;
  spentStart = 0;
  spentEnd = 0;
  served = false;
  requestStart = 0;
  requestCount = 0;
  servedStart = 0;
}

}  // namespace quor
