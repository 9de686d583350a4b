#include "QuorAudio/aec-bridge/echo_canceller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "QuorAudio/aec-bridge/aec3_bridge.h"

namespace quor {

namespace {
constexpr const char* kCreateFailed = "aec3_create failed";

AudioError createFailed() { return AudioError::configuration(QString::fromUtf8(kCreateFailed)); }

// Echo cancelling on, noise suppression off, high-pass on, no mobile mode, delay unset.
Aec3Handle* makeProcessor(const std::optional<Aec3Tuning>& tuning) {
  constexpr int rate = static_cast<int>(EchoCanceller::sampleRate);
  return tuning ? aec3_create_tuned(rate, 1, 0, 1, 0, -1, *tuning)
                : aec3_create(rate, 1, 0, 1, 0, -1, 0);
}
}  // namespace

// AEC3's defaults, tuned on speech played through reverberant rooms (delays of 30-200 ms, RT60 of
// 100-600 ms) and judged on what reaches the speech service, on the rooms tuned on and on as many
// rooms never tuned on. Every change of the delay estimate resets the adaptive filters, and filters
// placed after the onset of the response miss its loudest part, so the first settings make the
// estimate early and still:
// - an estimate that moves later by up to 25 blocks (100 ms) is ignored; with the default of one
//   block, double talk and long tails make it hop between the peaks of the response, and each hop
//   cost seconds of almost uncancelled echo (five rooms fell below 25 dB of ERLE, one to 10 dB);
// - the first consistent estimate is taken after 4 agreeing blocks and trusted after 5 (rather
//   than 5 and 20), so the hold above protects it before a later peak of a long tail wins; in a
//   600 ms room the estimate otherwise went 65 ms late and came back only after 10 s (14 dB);
// - the matched filters' lag is smoothed with 0.85 (rather than 0.7) of the previous one until a
//   delay is found: a long room's first estimate then no longer settles on a peak of the tail
//   20 ms after the onset, which the hold above keeps and which cost a 600 ms room 18 dB (10 dB
//   of ERLE left); the other rooms stay within 1 dB;
// - the filters start 12 ms (192 samples) rather than 2 ms before the estimate, so one a few
//   milliseconds late still leaves the direct sound inside them (a 600 ms room: 22 -> 27 dB);
// - the estimate is drawn back from the strongest peak to the onset of the response (a little on
//   top of the above: up to 1 dB more of the near end in the longest room);
// - four matched filters rather than five: they still reach some 400 ms of delay, twice the
//   longest room, the figures do not move, and the canceller costs 6% less.
// The linear filters then carry as much of the echo as they can, so the suppressor takes less of
// the near talker while both talk:
// - the refined filter spans 53 blocks (212 ms) rather than 13, the fast coarse one 43: reverb
//   beyond the filters is left to the suppressor, which can only remove it together with the near
//   end (at 30 blocks each the near end kept 4-6 dB less with the echo 10 dB louder than it, 1 dB
//   less at equal level). A coarse filter as long as the refined one kept 2 dB less in the longest
//   room;
// - at the start and after a reset the filters run at 40 blocks rather than 12, so they cover most
//   of a long room while they converge (at 12 ERLE fell to 20-25 dB in four rooms; at 30 three
//   600 ms rooms stayed at 23.5-25 dB, as they lose their first estimate's filters to a correction
//   of a few milliseconds);
// - the residual-echo estimate may count on 12 dB (low bands) and 6 dB (high bands) of linear
//   cancellation rather than 6 and 1.8 dB, which these filters achieve: 1 dB more of the near end
//   at equal level, 2-3 dB more with the echo 10 dB louder, ERLE unchanged;
// - the near end counts as dominant once it is 4.4 dB (rather than 6 dB) above the residual echo
//   for 8 blocks (rather than 12), and while it dominates the suppressor stays transparent up to an
//   echo-to-near ratio of 2 below 2 kHz and 0.3 above (rather than 1.09 and 0.1) and assumes a
//   shorter reverb (a decay of 0.5 rather than 0.83 per block): 0.5-1 dB more of the near end at
//   equal level and 1 dB with the echo 10 dB louder (3 dB in the longest room), for up to 2 dB of
//   ERLE (7 dB in that room, which keeps 33 dB).
// The longer filters make the canceller about a fifth dearer than the library's default one.
Aec3Tuning EchoCanceller::captureTuning() {
  Aec3Tuning t;
  t.delayFilters = 4;
  t.delayHysteresisBlocks = 25;
  t.delaySelectionInitial = 4;
  t.delaySelectionConverged = 5;
  t.delayEstimateSmoothing = .85f;
  t.detectPreEcho = true;
  t.delayHeadroomSamples = 192;
  t.refinedBlocks = 53;
  t.coarseBlocks = 43;
  t.refinedInitialBlocks = 40;
  t.coarseInitialBlocks = 40;
  t.erleMaxLow = 16.f;
  t.erleMaxHigh = 4.f;
  t.nearendReverbDecay = .5f;
  t.dominantNearendEnrThreshold = .36f;
  t.dominantNearendTriggerBlocks = 8;
  t.nearendMaskLow = {2.f, 3.f};
  t.nearendMaskHigh = {.3f, .6f};
  return t;
}

std::expected<std::unique_ptr<EchoCanceller>, AudioError> EchoCanceller::create(
    std::optional<Aec3Tuning> tuning) {
  auto* slot = quor_atomic_ptr_create(nullptr);
  auto* epoch = quor_atomic_int_create(0);
  auto* even = quor_atomic_int_create(0);
  auto* odd = quor_atomic_int_create(0);
  Aec3Handle* handle = (slot && epoch && even && odd) ? makeProcessor(tuning) : nullptr;
  if (handle == nullptr) {
    if (slot) quor_atomic_ptr_destroy(slot);
    for (auto* cell : {epoch, even, odd}) {
      if (cell) quor_atomic_int_destroy(cell);
    }
    return std::unexpected(createFailed());
  }
  quor_atomic_ptr_exchange(slot, handle);
  return std::unique_ptr<EchoCanceller>(
      new EchoCanceller(std::move(tuning), slot, epoch, even, odd));
}

EchoCanceller::EchoCanceller(std::optional<Aec3Tuning> tuning, QuorAtomicPtrCell* slot,
                             QuorAtomicIntCell* epoch, QuorAtomicIntCell* even,
                             QuorAtomicIntCell* odd)
    : tuning_(std::move(tuning)), slot_(slot), epoch_(epoch), inFlight_{even, odd} {}

EchoCanceller::~EchoCanceller() {
  disable();
  quor_atomic_ptr_destroy(slot_);
  quor_atomic_int_destroy(epoch_);
  quor_atomic_int_destroy(inFlight_[0]);
  quor_atomic_int_destroy(inFlight_[1]);
}

// Counted before the slot is read, so a swap that has not yet seen the count still waits for it,
// and one that has already looked no longer matters: the slot read comes after its exchange.
class EchoCanceller::Hold {
 public:
  explicit Hold(EchoCanceller& owner)
      : count_(owner.inFlight_[quor_atomic_int_load(owner.epoch_) & 1]) {
    quor_atomic_int_add(count_, 1);
  }
  ~Hold() { quor_atomic_int_add(count_, -1); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;

 private:
  QuorAtomicIntCell* count_;
};

// Moves the epoch on and waits for the calls counted under the one it left. New calls count under
// the new epoch, so the wait is bounded by the calls already running (and, per thread, at most one
// that read the epoch just before it moved).
void EchoCanceller::drainEpoch() {
  const auto left = quor_atomic_int_load(epoch_);
  quor_atomic_int_store(epoch_, left + 1);
  while (quor_atomic_int_load(inFlight_[left & 1]) != 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
}

void EchoCanceller::swapIn(Aec3Handle* handle) {
  std::lock_guard lock(controlLock_);
  auto* previous = static_cast<Aec3Handle*>(quor_atomic_ptr_exchange(slot_, handle));
  // A call that read the epoch long ago may be counted under either parity, so both are drained.
  drainEpoch();
  drainEpoch();
  aec3_destroy(previous);
}

void EchoCanceller::disable() { swapIn(nullptr); }

std::expected<void, AudioError> EchoCanceller::enable() {
  auto* handle = makeProcessor(tuning_);
  if (handle == nullptr) {
    disable();
    return std::unexpected(createFailed());
  }
  swapIn(handle);
  return {};
}

void EchoCanceller::reset() { (void)enable(); }

bool EchoCanceller::isEnabled() const { return quor_atomic_ptr_load(slot_) != nullptr; }

bool EchoCanceller::processReverse(const float* samples, std::int64_t count) {
  if (count != frameSamples) return false;
  const Hold hold(*this);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  const bool done = handle != nullptr && samples != nullptr && aec3_render(handle, samples) == 0;
  return done;
}

bool EchoCanceller::processCapture(const float* input, std::int64_t inputCount, float* output,
                                   std::int64_t outputCount) {
  if (inputCount != frameSamples || outputCount != frameSamples || input == nullptr ||
      output == nullptr) {
    return false;
  }
  const Hold hold(*this);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  bool done = false;
  if (handle != nullptr) {
    aec3_capture(handle, input, output);
    done = true;
  } else if (input != output) {
    std::copy_n(input, frameSamples, output);
  }
  return done;
}

EchoCancellerStats EchoCanceller::stats() {
  const Hold hold(*this);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  EchoCancellerStats result;
  if (handle != nullptr) {
    double erle = -1;
    int delay = -1;
    double residual = -1;
    aec3_stats(handle, &erle, &delay, &residual);
    result = {erle, delay};
  }
  return result;
}

}  // namespace quor
