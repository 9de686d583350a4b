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

// AEC3's defaults with the delay estimate made early and the suppressor firmer on what the linear
// filter leaves, judged through the running capture on the 16 kHz chunks over cases drawn from
// seeds (speech in several languages, music, noise; diffuse and loudspeaker rooms of 30-200 ms and
// RT60 100-600 ms; microphones at 44.1 or 48 kHz, up to 150 ppm off, in blocks of 256-1024
// frames), on a tuning seed set and confirmed on a held-out one:
// - the first consistent delay estimate is taken after 4 agreeing blocks and trusted after 5
//   (rather than 5 and 20), the matched filters' lag is smoothed with 0.85 (rather than 0.7)
//   until a delay is found, and the estimate is drawn back to the onset of the response: a
//   drifting microphone's delay is followed rather than lost;
// - the suppressor assumes a reverberation decay of 0.93 per block rather than 0.83 and starts
//   suppressing at echo-to-near ratios of 0.1-0.15 below 2 kHz and 0.04-0.05 above (rather than
//   0.3-0.4 and 0.07-0.1), and compensates ERLE onsets while the near end dominates.
// Against the library's defaults this brings speech to 25 dB in 89-100 % of rooms rather than
// 60-68 % (the lowest room at 23-29 dB rather than 12-13), the worst far-alone second to 16-19 dB
// rather than 5-6, drifting microphones up to 100 ppm to 23-28 dB rather than 12-15; music stays
// within 1.4 dB of the defaults. It costs double talk: the near end is within 6 dB in 7-9 % of
// double-talk chunks rather than 22 %. Letting the near end through more readily (a dominant
// near end detected at 0.36-0.5 and after 6-8 blocks, kinder masks while it dominates) buys at
// most 26 % of them for a worst second of 7-10 dB and music 4-11 dB under the defaults. The earlier
// tuning (a kinder suppressor while the near end dominates, 12/6 dB of trusted linear
// cancellation, 192 samples of delay headroom, four delay filters) kept 42 % of them but left
// the worst second at 3-5 dB, speech at 25 dB in half the rooms and music 8-15 dB under the
// defaults. Longer linear filters (16-53 blocks) followed neither drift nor music.
Aec3Tuning EchoCanceller::captureTuning() {
  Aec3Tuning t;
  t.delaySelectionInitial = 4;
  t.delaySelectionConverged = 5;
  t.delayEstimateSmoothing = .85f;
  t.detectPreEcho = true;
  t.defaultReverbDecay = .93f;
  t.erleOnsetCompensationNearend = true;
  t.normalMaskLow = {.1f, .15f, {}};
  t.normalMaskHigh = {.04f, .05f, {}};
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
