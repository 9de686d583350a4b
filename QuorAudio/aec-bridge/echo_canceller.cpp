#include "QuorAudio/aec-bridge/echo_canceller.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "QuorAudio/aec-bridge/aec3_bridge.h"

namespace quor {

namespace {
constexpr const char* kCreateFailed = "aec3_create failed";

AudioError createFailed() { return AudioError::configuration(QString::fromUtf8(kCreateFailed)); }

// Echo cancelling on, noise suppression off, high-pass on, no mobile mode, delay unset, default
// delay filters.
Aec3Handle* makeProcessor() {
  return aec3_create(static_cast<int>(EchoCanceller::sampleRate), 1, 0, 1, 0, -1, 0);
}
}  // namespace

std::expected<std::unique_ptr<EchoCanceller>, AudioError> EchoCanceller::create() {
  auto* slot = quor_atomic_ptr_create(nullptr);
  auto* inFlight = quor_atomic_int_create(0);
  Aec3Handle* handle = (slot && inFlight) ? makeProcessor() : nullptr;
  if (handle == nullptr) {
    if (slot) quor_atomic_ptr_destroy(slot);
    if (inFlight) quor_atomic_int_destroy(inFlight);
    return std::unexpected(createFailed());
  }
  quor_atomic_ptr_exchange(slot, handle);
  return std::unique_ptr<EchoCanceller>(new EchoCanceller(slot, inFlight));
}

EchoCanceller::EchoCanceller(QuorAtomicPtrCell* slot, QuorAtomicIntCell* inFlight)
    : slot_(slot), inFlight_(inFlight) {}

EchoCanceller::~EchoCanceller() {
  disable();
  quor_atomic_ptr_destroy(slot_);
  quor_atomic_int_destroy(inFlight_);
}

void EchoCanceller::swapIn(Aec3Handle* handle) {
  std::lock_guard lock(controlLock_);
  auto* previous = static_cast<Aec3Handle*>(quor_atomic_ptr_exchange(slot_, handle));
  // Calls that announced themselves before the exchange may still hold the old processor.
  while (quor_atomic_int_load(inFlight_) != 0) {
    std::this_thread::sleep_for(std::chrono::microseconds(50));
  }
  aec3_destroy(previous);
}

void EchoCanceller::disable() { swapIn(nullptr); }

std::expected<void, AudioError> EchoCanceller::enable() {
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
  quor_atomic_int_add(inFlight_, 1);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  const bool done = handle != nullptr && samples != nullptr && aec3_render(handle, samples) == 0;
  quor_atomic_int_add(inFlight_, -1);
  return done;
}

bool EchoCanceller::processCapture(const float* input, std::int64_t inputCount, float* output,
                                   std::int64_t outputCount) {
  if (inputCount != frameSamples || outputCount != frameSamples || input == nullptr ||
      output == nullptr) {
    return false;
  }
  quor_atomic_int_add(inFlight_, 1);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  bool done = false;
  if (handle != nullptr) {
    aec3_capture(handle, input, output);
    done = true;
  } else if (input != output) {
    std::copy_n(input, frameSamples, output);
  }
  quor_atomic_int_add(inFlight_, -1);
  return done;
}

EchoCancellerStats EchoCanceller::stats() {
  quor_atomic_int_add(inFlight_, 1);
  auto* handle = static_cast<Aec3Handle*>(quor_atomic_ptr_load(slot_));
  EchoCancellerStats result;
  if (handle != nullptr) {
    double erle = -1;
    int delay = -1;
    double residual = -1;
    aec3_stats(handle, &erle, &delay, &residual);
    result = {erle, delay};
  }
  quor_atomic_int_add(inFlight_, -1);
  return result;
}

}  // namespace quor
