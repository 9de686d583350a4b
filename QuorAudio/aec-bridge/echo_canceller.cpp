#include "QuorAudio/aec-bridge/echo_canceller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "QuorAudio/aec-bridge/aec3_bridge.h"

namespace quor {

namespace {
constexpr const char* kCreateFailed = "aec3_create failed";

DspError createFailed() { return DspError::configuration(kCreateFailed); }

// Echo cancelling on, noise suppression off, high-pass on, no mobile mode, delay unset.
Aec3Handle* makeProcessor(const std::optional<Aec3Tuning>& tuning) {
  constexpr int rate = static_cast<int>(EchoCanceller::sampleRate);
  return tuning ? aec3_create_tuned(rate, 1, 0, 1, 0, -1, *tuning)
                : aec3_create(rate, 1, 0, 1, 0, -1, 0);
}
}  // namespace

// AEC3's defaults with the delay estimate made early and the suppressor kinder to the near end,
// judged through the running capture on the 16 kHz chunks over cases drawn from seeds (speech in
// several languages, music, noise; diffuse and loudspeaker rooms of 30-200 ms and RT60 100-600 ms;
// microphones at 44.1 or 48 kHz, up to 150 ppm off, in blocks of 256-1024 frames), on a tuning
// seed set and confirmed on a held-out one:
// - the first consistent delay estimate is taken after 4 agreeing blocks and trusted after 5
//   (rather than 5 and 20), the matched filters' lag is smoothed with 0.85 (rather than 0.7) until
//   a delay is found, four matched filters rather than five (still some 400 ms of reach), the
//   estimate is drawn back to the onset of the response, and the filters start 12 ms (192 samples)
//   rather than 2 ms before it, so an estimate a few milliseconds late keeps the direct sound;
// - the residual-echo estimate may count on 12 dB (low bands) and 6 dB (high bands) of linear
//   cancellation rather than 6 and 1.8 dB;
// - the near end counts as dominant once 4.4 dB (rather than 6 dB) above the residual echo for 8
//   blocks (rather than 12), and while it dominates the suppressor stays transparent up to an
//   echo-to-near ratio of 2 below 2 kHz and 0.3 above (rather than 1.09 and 0.1) and assumes a
//   decay of 0.5 rather than 0.83 per block.
// The linear filters keep the library's lengths (13 blocks, 12 at the start) and the delay its
// one-block hysteresis. Filters of 53/43 blocks (40 at the start) with a 25-block hysteresis kept
// twice the near end in double talk but followed no clock drift, no device rhythm and no change of
// room: a median of 14 dB of ERLE on speech against 24-27 dB, 4 of 25 drifting rooms at 20 dB
// against 20-25 of 25, music 10 dB under the defaults. Filters of 24/20 blocks sat in between on
// neither side's figures.
Aec3Tuning EchoCanceller::captureTuning() {
  Aec3Tuning t;
  t.delayFilters = 4;
  t.delaySelectionInitial = 4;
  t.delaySelectionConverged = 5;
  t.delayEstimateSmoothing = .85f;
  t.detectPreEcho = true;
  t.delayHeadroomSamples = 192;
  t.erleMaxLow = 16.f;
  t.erleMaxHigh = 4.f;
  t.nearendReverbDecay = .5f;
  t.dominantNearendEnrThreshold = .36f;
  t.dominantNearendTriggerBlocks = 8;
  t.nearendMaskLow = {2.f, 3.f, {}};
  t.nearendMaskHigh = {.3f, .6f, {}};
  return t;
}

std::expected<std::unique_ptr<EchoCanceller>, DspError> EchoCanceller::create(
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

std::expected<void, DspError> EchoCanceller::enable() {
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
