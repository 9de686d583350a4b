/*
 * Ties each integer cell to the lifetime of its owner, reporting a failed allocation at
 * construction. AtomicGain carries its float through such a cell as raw bits.
 */
#include "QuorAudio/atomics/atomic_cells.h"

#include <bit>

namespace quor {

namespace {
constexpr const char* kOwner = "QuorAudio/InterpreterRenderer";

std::int64_t bitsOf(float value) {
  return static_cast<std::int64_t>(std::bit_cast<std::uint32_t>(value));
}
}  // namespace

AtomicInt::AtomicInt(std::int64_t value) : cell_(quor_atomic_int_create(value)) {
  if (cell_ == nullptr) quorAtomicsAllocationFailed(kOwner);
}

AtomicInt::~AtomicInt() { quor_atomic_int_destroy(cell_); }

AtomicGain::AtomicGain(float value) : cell_(quor_atomic_int_create(bitsOf(value))) {
  if (cell_ == nullptr) quorAtomicsAllocationFailed(kOwner);
}

AtomicGain::~AtomicGain() { quor_atomic_int_destroy(cell_); }

float AtomicGain::load() const {
  // The mask keeps the half that bitsOf filled: 1.0f is stored as 0x3F800000 and comes back
  // exactly.
  const auto bits = static_cast<std::uint32_t>(quor_atomic_int_load(cell_) & 0xFFFFFFFF);
  return std::bit_cast<float>(bits);
}

void AtomicGain::store(float value) { quor_atomic_int_store(cell_, bitsOf(value)); }

}  // namespace quor
