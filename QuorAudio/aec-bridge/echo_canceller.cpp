#include "QuorAudio/aec-bridge/echo_canceller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "QuorAudio/aec-bridge/aec3_bridge.h"

namespace quor {

namespace {
constexpr const char* kCreateFailed = "aec3_create failed";

DspError createFailed() { return DspError::configuration(kCreateFailed); }

// Echo cancelling on, noise suppression off, high-pass on, no mobile mode, delay unset, default
// delay filters.
Aec3Handle* makeProcessor() {
  return aec3_create(static_cast<int>(EchoCanceller::sampleRate), 1, 0, 1, 0, -1, 0);
}
}  // namespace

std::expected<std::unique_ptr<EchoCanceller>, DspError> EchoCanceller::create() {
  auto* slot = quor_atomic_ptr_create(nullptr);
  auto* epoch = quor_atomic_int_create(0);
  auto* even = quor_atomic_int_create(0);
  auto* odd = quor_atomic_int_create(0);
  Aec3Handle* handle = (slot && epoch && even && odd) ? makeProcessor() : nullptr;
  if (handle == nullptr) {
    if (slot) quor_atomic_ptr_destroy(slot);
    for (auto* cell : {epoch, even, odd}) {
      if (cell) quor_atomic_int_destroy(cell);
    }
    return std::unexpected(createFailed());
  }
  quor_atomic_ptr_exchange(slot, handle);
  return std::unique_ptr<EchoCanceller>(new EchoCanceller(slot, epoch, even, odd));
}

EchoCanceller::EchoCanceller(QuorAtomicPtrCell* slot, QuorAtomicIntCell* epoch,
                             QuorAtomicIntCell* even, QuorAtomicIntCell* odd)
    : slot_(slot), epoch_(epoch), inFlight_{even, odd} {}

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
  auto* handle = makeProcessor();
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
