/*
 * Moves speech samples from a polling coroutine to the render thread through a ring, and takes the
 * rise of a shared rendered counter as the sign that they were played. The control side ends a
 * play indirectly: it changes the generation or the halted flag, which play checks on every turn
 * of its loop. After halt, new plays are refused until resume clears the flag.
 */
#include "QuorAudio/capture/speech_playback_buffer.h"

#include <algorithm>
#include <chrono>

#include "core/async/sleep.h"

namespace quor {

namespace {
constexpr auto kPollInterval = std::chrono::milliseconds(5);
constexpr std::int64_t kMaxScratch = 4096;
}  // namespace

SpeechPlaybackBuffer::SpeechPlaybackBuffer(std::int64_t capacity, Clock& clock)
    : clock_(clock),
      ring_(capacity),
      scratch_(std::make_unique<float[]>(std::min(capacity, kMaxScratch))),
      scratchLength_(std::min(capacity, kMaxScratch)) {}

QCoro::Task<bool> SpeechPlaybackBuffer::play(std::vector<float> samples, CancellationToken cancel) {
  if (halted_.load() != 0) co_return false;
  if (samples.empty()) co_return true;
  active_.add(1);
  const auto generation = generation_.load();
  const auto total = static_cast<std::int64_t>(samples.size());
  // The end is judged by this count, not by an empty ring: with 1000 samples already rendered and
  // 480 to play, it waits for 1480.
  const auto target = rendered_.load() + total;
  std::int64_t written = 0;
  while (true) {
    if (cancel.isCancelled() || halted_.load() != 0 || generation_.load() != generation) {
      ring_.clear();
      active_.add(-1);
      co_return false;
    }
    if (written == total && rendered_.load() >= target) {
      active_.add(-1);
      co_return true;
    }
    if (written < total) {
      written += ring_.write(std::span<const float>(samples).subspan(written));
    }
    // A cancelled sleep ends early; the check at the top of the loop then ends the play.
    co_await sleep(clock_, kPollInterval, cancel);
  }
}

std::int64_t SpeechPlaybackBuffer::render(std::span<float> addingInto) {
  const auto length = static_cast<std::int64_t>(addingInto.size());
  if (length <= 0) return 0;
  std::int64_t total = 0;
  while (total < length) {
    const auto piece = std::min(scratchLength_, length - total);
    const auto n = ring_.read(std::span<float>(scratch_.get(), piece));
    for (std::int64_t k = 0; k < n; ++k) addingInto[total + k] += scratch_[k];
    total += n;
    // A short read means the ring ran dry; the rest of the block keeps what it held.
    if (n < piece) break;
  }
  if (total > 0) rendered_.add(total);
  return total;
}

void SpeechPlaybackBuffer::stop() {
  ring_.clear();
  generation_.add(1);
}

void SpeechPlaybackBuffer::halt() {
  halted_.store(1);
  ring_.clear();
  // Ends a running play even when resume clears the flag before that play's next poll.
  generation_.add(1);
}

void SpeechPlaybackBuffer::resume() { halted_.store(0); }

}  // namespace quor
